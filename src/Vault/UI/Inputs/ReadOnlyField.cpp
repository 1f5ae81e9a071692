#include "UI/Inputs/ReadOnlyField.h"

#include <QEvent>
#include <QLineEdit>

#include "UI/Theme/Theme.h"

namespace drovane::ReadOnlyField {
namespace {

// Lives on the field while it is read-only, and keeps its text faded through changes of the appearance.
class FadedText : public QObject {
  public:
    explicit FadedText(QLineEdit* field) : QObject(field), field_(field) {
        setObjectName(QStringLiteral("drovane-faded-text"));
        apply();
        field->installEventFilter(this);
    }

    void apply() {
        const QColor faded = Theme::tertiary();
        // Setting the palette is itself a palette change: an unchanged colour ends the round.
        if (field_->palette().color(QPalette::Text) == faded) return;
        QPalette palette = field_->palette();
        palette.setColor(QPalette::Text, faded);
        field_->setPalette(palette);
    }

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange) apply();
        return false;
    }

  private:
    QLineEdit* field_;
};

}  // namespace

void set(QLineEdit* field, bool readOnly) {
    if (readOnly == field->isReadOnly()) return;
    field->setReadOnly(readOnly);
    if (readOnly) {
        new FadedText(field);
        return;
    }
    delete field->findChild<QObject*>(QStringLiteral("drovane-faded-text"), Qt::FindDirectChildrenOnly);
    // The text colour inherited again, as before: only the roles the field set itself stay its own.
    QPalette palette = field->palette();
    QPalette textRole;
    textRole.setColor(QPalette::Text, Qt::black);
    palette.setResolveMask(palette.resolveMask() & ~textRole.resolveMask());
    field->setPalette(palette);
}

}  // namespace drovane::ReadOnlyField
