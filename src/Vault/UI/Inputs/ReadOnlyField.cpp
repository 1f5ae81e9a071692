#include "UI/Inputs/ReadOnlyField.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <optional>

#include "Platform/KeyPressTimes.h"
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

// Lives on the field from its first pause: drops the keys pressed during the latest pause, while it lasts and
// whenever they arrive after it.
class PausedKeys : public QObject {
  public:
    explicit PausedKeys(QLineEdit* field) : QObject(field) {
        setObjectName(QStringLiteral("drovane-paused-keys"));
        field->installEventFilter(this);
    }

    // From the input that started it (the Return or the click that submitted), or from now without one.
    void start() {
        paused_ = true;
        since_ = KeyPressTimes::latestInput();
        if (!since_) since_ = KeyPressTimes::serverNow();
        until_.reset();
    }
    void end() {
        paused_ = false;
        until_ = KeyPressTimes::serverNow();
    }

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        const auto& key = static_cast<const QKeyEvent&>(*event);
        if (key.key() == Qt::Key_Escape || key.key() == Qt::Key_Tab || key.key() == Qt::Key_Backtab) return false;
        if (paused_) return true;
        const std::optional<quint32> pressed = KeyPressTimes::pressTime(key);
        return pressed && since_ && until_ && KeyPressTimes::notLater(*since_, *pressed) &&
               KeyPressTimes::notLater(*pressed, *until_);
    }

  private:
    bool paused_ = false;
    std::optional<quint32> since_;
    std::optional<quint32> until_;
};

PausedKeys* pausedKeys(QLineEdit* field) {
    if (auto* keys = field->findChild<QObject*>(QStringLiteral("drovane-paused-keys"), Qt::FindDirectChildrenOnly))
        return static_cast<PausedKeys*>(keys);
    return new PausedKeys(field);
}

}  // namespace

void set(QLineEdit* field, bool readOnly) {
    if (readOnly == field->isReadOnly()) return;
    field->setReadOnly(readOnly);
    if (readOnly) {
        pausedKeys(field)->start();
        new FadedText(field);
        return;
    }
    pausedKeys(field)->end();
    delete field->findChild<QObject*>(QStringLiteral("drovane-faded-text"), Qt::FindDirectChildrenOnly);
    // The text colour inherited again, as before: only the roles the field set itself stay its own.
    QPalette palette = field->palette();
    QPalette textRole;
    textRole.setColor(QPalette::Text, Qt::black);
    palette.setResolveMask(palette.resolveMask() & ~textRole.resolveMask());
    field->setPalette(palette);
}

}  // namespace drovane::ReadOnlyField
