/*
 * Builds the History card: a heading, then one row per stored revision in the vector's order, each
 * with the field's name, when it was replaced and a Copy button. The date texts are worked out
 * together first by datesOf, because a row's date needs a finer form when another revision of the
 * same field falls in the same minute. Each Copy button hands its revision's value to the copy
 * callback given by the caller.
 */
#include "UI/ItemDetail/HistoryCard.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "Session/FieldLabel.h"
#include "UI/Buttons/PillButton.h"
#include "UI/ItemDetail/ItemDates.h"
#include "UI/QuickAccess/ElidedLabel.h"
#include "UI/Theme/HoverHighlight.h"
#include "UI/Theme/SectionLabel.h"
#include "UI/Theme/Theme.h"

namespace drovane {

HistoryCard::HistoryCard(const std::vector<SecretRevision>& history, std::function<void(const QString&)> copy,
                         QWidget* parent)
    : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    auto* heading = new SectionLabel(QStringLiteral("History"), this);
    heading->setContentsMargins(8, 8, 8, 4);
    layout->addWidget(heading);
    // Called with the history alone, so the declaration's default locale and time zone apply;
    // entry i of dateTexts_ belongs to history[i].
    dateTexts_ = datesOf(history);
    for (size_t index = 0; index < history.size(); ++index) {
        const SecretRevision& revision = history[index];
        auto* row = new QWidget(this);
        row->setFixedHeight(44);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(8, 0, 8, 0);
        line->setSpacing(8);
        // The date under the field's name: beside it, with Copy, the date did not fit a narrow pane whole.
        auto* texts = new QVBoxLayout;
        texts->setContentsMargins(0, 0, 0, 0);
        texts->setSpacing(0);
        const QString label = Theme::label(QString::fromStdString(revision.field));
        auto* field = new QLabel(label, row);
        field->setFont(Theme::body());
        texts->addWidget(field);
        // Where even its own line is too narrow, the date gives way (ending in an ellipsis) rather than push Copy out
        // of the card.
        auto* date = new ElidedLabel(Qt::ElideRight, Qt::AlignLeft | Qt::AlignVCenter, row);
        date->setText(dateTexts_[index]);
        date->setFont(Theme::caption());
        date->setColor(&Theme::secondary);
        texts->addWidget(date);
        line->addLayout(texts, 1);
        auto* button = new PillButton(QStringLiteral("Copy"), Codicon::copy, PillKind::ghost, true, row);
        // "Copy" beside the row's name and date; read out alone, it must say which value it copies.
        button->setAccessibleName(copyName(label, dateTexts_[index]));
        button->setToolTip(button->accessibleName());
        connect(button, &PillButton::clicked, this,
                [copy, value = QString::fromStdString(revision.value)] { copy(value); });
        line->addWidget(button);
        HoverHighlight::install(row, 8);
        layout->addWidget(row);
        copyButtons_.push_back(button);
    }
}

QString HistoryCard::copyName(const QString& label, const QString& date) {
    return QStringLiteral("Copy the ") + FieldLabel::inSentence(label) + QStringLiteral(" replaced on ") + date;
}

std::vector<QString> HistoryCard::datesOf(const std::vector<SecretRevision>& history, const std::string& locale,
                                          const std::string& timeZone) {
    std::vector<QString> minutes;
    // First pass: every revision's time to the minute.
    for (const SecretRevision& revision : history)
        minutes.push_back(ItemDates::minuteText(revision.changedAt, locale, timeZone));
    // Starts as a copy, so the comparisons below read the untouched minute texts while entries of
    // dates are overwritten.
    std::vector<QString> dates = minutes;
    // Any two different revisions of one field whose minute texts are equal switch to the seconds
    // form, and both of them switch, since the loop visits each as index. Example: two password
    // changes shown at the same minute both get seconds, while an email change in that minute
    // keeps its minute form. The comparison is of texts, not of timestamps, and takes a number of
    // steps that grows with the square of the history's length.
    for (size_t index = 0; index < history.size(); ++index)
        for (size_t other = 0; other < history.size(); ++other)
            if (other != index && history[other].field == history[index].field && minutes[other] == minutes[index])
                dates[index] = ItemDates::secondText(history[index].changedAt, locale, timeZone);
    return dates;
}

}  // namespace drovane
