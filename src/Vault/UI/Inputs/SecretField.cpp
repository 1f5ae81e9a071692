/*
 * Keeps, at each textChanged, an upper bound on the undo entries the field holds, and wipe()
 * writes that many filler spaces over them before emptying the field.
 */
#include "UI/Inputs/SecretField.h"

#include <QSignalBlocker>
#include <algorithm>
#include <climits>

#include "UI/Inputs/SecretText.h"

namespace drovane {

SecretField::SecretField(QWidget* parent) : QLineEdit(parent) {
    connect(this, &QLineEdit::textChanged, this, &SecretField::countChange);
}

SecretField::~SecretField() { wipe(); }

void SecretField::countChange(const QString& text) {
    // Each change adds old length + new length + 2: replacing "ab" with "abc" adds 2 + 3 + 2 = 7.
    historyBound_ += length_ + text.size() + 2;
    length_ = text.size();
}

void SecretField::wipe() {
    SecretText::wipe(this);
    if (historyBound_ > 0) {
        // Each character inserted is one history entry, written from the first on; the filler text goes after.
        const QSignalBlocker quiet(this);
        const int limit = maxLength();
        // maxLength is raised for the moment so the filler is not cut short, then restored;
        // blocked signals keep countChange from counting it.
        const int filler = int(std::min<qsizetype>(historyBound_, INT_MAX));
        if (filler > limit) setMaxLength(filler);
        insert(QString(filler, QLatin1Char(' ')));
        setText(QString());
        if (maxLength() != limit) setMaxLength(limit);
    }
    length_ = 0;
    historyBound_ = 0;
}

}  // namespace drovane
