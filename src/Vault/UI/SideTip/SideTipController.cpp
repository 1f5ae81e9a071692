/*
 * Hooks made by attach and setHint watch each widget's enter, leave, hide and tooltip events and
 * forward them to one shared controller. The controller schedules a show with a single-shot timer,
 * then places and fades in a single reused panel. After its first show it filters every
 * application event and hides the tip on a click, key press or wheel. A hook is a child QObject of
 * its widget, found by object name, and attach and setHint keep at most one per widget.
 * holdOffWhile blocks any show until the watched popup sends a Hide event, and the grace period
 * compares the clock with the moment of the last hide.
 */
#include "UI/SideTip/SideTipController.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QVariantAnimation>
#include <cmath>

#include "Platform/Compositor.h"
#include "Platform/ScreenCapturePolicy.h"
#include "UI/SteadyClock.h"
#include "UI/Theme/FloatingCard.h"
#include "UI/Theme/Theme.h"

namespace drovane {
namespace {

// The dynamic property that setSideTipsEnabled writes on a container and that sideTipsEnabled
// looks up through the ancestors.
constexpr const char* sideTipsProperty = "drovaneSideTips";

// The tip itself: white 0.13 with corner radius 9, the text in the 12-point medium system font, padded 10 x 5,
// never wrapping.
class SideTipPanel : public FloatingCard {
  public:
    // The tool-tip window flags keep the tip floating over other windows; refusing focus and
    // input, together with the two attributes below, keeps the tip from taking activation or
    // pointer events from the control beneath it.
    SideTipPanel()
        : FloatingCard(Qt::ToolTip | Qt::WindowDoesNotAcceptFocus | Qt::WindowTransparentForInput, 9,
                       SideTipController::shadow) {
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        auto* layout = new QHBoxLayout(surface());
        layout->setContentsMargins(10, 5, 10, 5);
        label = new QLabel;
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(false);
        QFont font = QApplication::font();
        font.setPixelSize(12);
        font.setWeight(QFont::Medium);
        label->setFont(font);
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, Qt::white);
        label->setPalette(palette);
        layout->addWidget(label);
    }

    // Puts the text in and returns the tip's size: the text's size rounded up plus the padding.
    QSize set(const QString& text) {
        label->setText(text);
        const QSize textSize = label->sizeHint();
        // 20 and 10 are the left plus right and top plus bottom margins set in the constructor; a
        // text of 60 x 15 gives a tip of 80 x 25.
        return {textSize.width() + 20, textSize.height() + 10};
    }

    QLabel* label;

  protected:
    // An opaque dark grey, replacing the surface colour of the base card.
    QColor surfaceColor() const override { return QColor::fromRgbF(0.13f, 0.13f, 0.13f, 1.0f); }
};

// A per-widget event filter, owned by the widget as its child, that holds the hint text and
// whether it is always a side tip (attach) or one only while side tips are enabled for the widget
// (setHint).
class SideTipHook : public QObject {
  public:
    SideTipHook(QWidget* widget, const QString& text, bool alwaysSide)
        : QObject(widget), widget_(widget), alwaysSide_(alwaysSide) {
        setObjectName(QLatin1String(objectNameOfHooks));
        widget->installEventFilter(this);
        setText(text);
    }

    static constexpr const char* objectNameOfHooks = "drovane-side-tip-hook";

    // The hook `widget` already has, if any.
    static SideTipHook* of(QWidget* widget) {
        // A linear search of the direct children by object name; the static_cast holds because
        // only hooks are given this name here.
        for (QObject* child : widget->children())
            if (child->objectName() == QLatin1String(objectNameOfHooks)) return static_cast<SideTipHook*>(child);
        return nullptr;
    }

    bool alwaysSide() const { return alwaysSide_; }
    void setText(const QString& text) {
        text_ = text;
        // A plain hint stays the ordinary tooltip, so it still shows while side tips are off; an
        // always-side hook leaves the tooltip untouched.
        if (!alwaysSide_) widget_->setToolTip(text);
    }

    bool eventFilter(QObject*, QEvent* event) override {
        // Evaluated on every event, so switching side tips on or off for an ancestor takes effect
        // at the next Enter without rebuilding any hook.
        const bool side = alwaysSide_ || SideTip::sideTipsEnabled(widget_);
        switch (event->type()) {
            case QEvent::Enter:
                if (side) SideTipController::shared().hover(text_, widget_);
                break;
            case QEvent::Leave:
            case QEvent::Hide:
                if (side) SideTipController::shared().leave();
                break;
            case QEvent::ToolTip:
                return side;  // a side tip replaces the ordinary tooltip
            default:
                break;
        }
        // Every event, including a swallowed tooltip's neighbours, otherwise passes through
        // untouched.
        return false;
    }

  private:
    QWidget* widget_;
    QString text_;
    bool alwaysSide_;
};

}  // namespace

// Made on first use and never deleted; the destructor below runs only for controllers constructed
// directly.
SideTipController& SideTipController::shared() {
    static SideTipController* instance = new SideTipController();
    return *instance;
}

// A precise timer keeps the 250 ms delay close. The timeout reads pendingAnchor_ through a
// QPointer, so an anchor destroyed during the wait produces no show.
SideTipController::SideTipController() : clock_(SteadyClock::seconds) {
    pending_ = new QTimer(this);
    pending_->setSingleShot(true);
    pending_->setTimerType(Qt::PreciseTimer);
    connect(pending_, &QTimer::timeout, this, [this] {
        if (pendingAnchor_) show(pendingText_, pendingAnchor_);
    });
}

SideTipController::~SideTipController() {
    if (monitoring_) qApp->removeEventFilter(this);
    delete panel_;
}

void SideTipController::setClock(Clock clock) { clock_ = clock ? std::move(clock) : Clock(SteadyClock::seconds); }

bool SideTipController::isPending() const { return pending_->isActive(); }
int SideTipController::pendingDelay() const { return pending_->interval(); }
bool SideTipController::isVisible() const { return panel_ && panel_->isVisible(); }
QWidget* SideTipController::panel() const { return panel_; }
QRect SideTipController::tipGeometry() const { return panel_ ? panel_->cardGeometry() : QRect(); }
QString SideTipController::shownText() const { return label_ ? label_->text() : QString(); }

void SideTipController::hover(const QString& text, QWidget* anchor) {
    pending_->stop();
    // A tip shows at once when one is already up (it moves to the new control) or when the last
    // one hid less than graceSeconds ago: hidden at 10.2 s and hovered at 10.5 s gives 0.3 < 0.5,
    // so the interval is 0. lastHidden_ is empty until the first hide.
    const bool immediate = isVisible() || (lastHidden_ && clock_() - *lastHidden_ < graceSeconds);
    pendingText_ = text;
    pendingAnchor_ = anchor;
    // A null anchor still stores the text and clears the old anchor but schedules nothing; the
    // timer was already stopped above.
    if (!anchor) return;
    pending_->setInterval(immediate ? 0 : delayMilliseconds);
    pending_->start();
}

void SideTipController::leave() {
    pending_->stop();
    hide();
}

// The current tip is dropped first; a null or already hidden popup sets no hold-off, since no Hide
// event would arrive to release it.
void SideTipController::holdOffWhile(QWidget* popup) {
    leave();
    if (!popup || !popup->isVisible()) return;
    heldOffBy_ = popup;
    // The Hide branch of eventFilter clears heldOffBy_; a popup destroyed without hiding also
    // releases it, because the QPointer turns null.
    popup->installEventFilter(this);
}

void SideTipController::hide() {
    if (!isVisible()) return;
    // Only a visible tip stamps the grace period; hiding when nothing shows leaves lastHidden_ as
    // it was. The fade is stopped so it no longer changes the hidden window's opacity.
    lastHidden_ = clock_();
    if (fade_) fade_->stop();
    panel_->hide();
}

// Anchor right 100, centre y 50, size 80 x 20: x = 108, y = 40; with a visible right edge of 150,
// x becomes min(108, 70) = 70. The top clamp comes before the bottom one, so a tip taller than the
// visible area is aligned to its bottom. The left edge is never clamped.
QPointF SideTipController::position(const QRectF& anchor, const QSizeF& size, const std::optional<QRectF>& visible) {
    double x = anchor.right() + gap;
    double y = anchor.center().y() - size.height() / 2;
    if (visible) {
        x = std::min(x, visible->right() - size.width());
        y = std::min(std::max(y, visible->top()), visible->bottom() - size.height());
    }
    return {x, y};
}

// Runs only on the first show. The panel has no parent, so it is a top-level window, deleted in
// the destructor; the fade is a child of the controller, and label_ caches the panel's label for
// shownText.
void SideTipController::makePanel() {
    auto* panel = new SideTipPanel;
    label_ = panel->label;
    panel_ = panel;
    // Read once: a later change of the setting reaches the tip only after a restart.
    ScreenCapturePolicy::apply(panel_);
    fade_ = new QVariantAnimation(this);
    fade_->setDuration(fadeMilliseconds);
    fade_->setStartValue(0.0);
    fade_->setEndValue(1.0);
    // The panel is the connection's context, so the connection goes away with the panel.
    connect(fade_, &QVariantAnimation::valueChanged, panel_,
            [this](const QVariant& value) { panel_->setWindowOpacity(value.toDouble()); });
}

void SideTipController::show(const QString& text, QWidget* anchor) {
    // While held off the pending show does nothing, and its text is not kept for later.
    if (heldOffBy_) return;
    QWidget* window = anchor ? anchor->window() : nullptr;
    // No tip for a hidden anchor or one in a hidden window, which covers a timer firing after the
    // window closed.
    if (!window || !window->isVisible() || !anchor->isVisible()) return;
    if (!panel_) makePanel();
    // Read on every show, so a change in compositing reaches the next tip.
    panel_->setComposited(Compositor::isActive());
    const QSize size = static_cast<SideTipPanel*>(panel_)->set(text);
    const QRectF anchorRect(QRect(anchor->mapToGlobal(QPoint(0, 0)), anchor->size()));
    std::optional<QRectF> visible;
    // Falls back to the primary screen; with no screen at all the position stays unclamped.
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (screen) visible = QRectF(screen->availableGeometry());
    // Right and bottom edges of a QRectF are exclusive; the tip may end exactly there.
    const QPointF origin = position(anchorRect, QSizeF(size), visible);
    // Flooring rounds towards the top-left, so a position clamped to a fractional edge cannot
    // round past it.
    panel_->placeCard(QRect(QPoint(int(std::floor(origin.x())), int(std::floor(origin.y()))), size));
    // Fades in only from hidden; a visible tip moving to another anchor keeps its opacity and is
    // just repainted.
    if (!panel_->isVisible()) {
        panel_->setWindowOpacity(0);
        panel_->show();
        fade_->start();
    }
    panel_->update();
    // The application-wide filter goes in on the first show and stays for the controller's life;
    // only the destructor removes it.
    if (!monitoring_) {
        qApp->installEventFilter(this);
        monitoring_ = true;
    }
}

bool SideTipController::eventFilter(QObject* watched, QEvent* event) {
    // The popup's Hide is handled here alone and never reaches the switch below.
    if (heldOffBy_ && watched == heldOffBy_ && event->type() == QEvent::Hide) {
        heldOffBy_->removeEventFilter(this);
        heldOffBy_ = nullptr;
        return false;
    }
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            const auto button = static_cast<QMouseEvent*>(event)->button();
            // Only left and right presses hide the tip; they also cancel a show still waiting on
            // the timer.
            if (button == Qt::LeftButton || button == Qt::RightButton) leave();
            break;
        }
        case QEvent::KeyPress:
        case QEvent::Wheel:
            leave();
            break;
        default:
            break;
    }
    return false;  // the event still reaches its target
}

namespace SideTip {

// An existing always-side hook only gets new text. A setHint hook had set the widget's tooltip, so
// the tooltip is cleared because the new always-side hook never touches it.
void attach(QWidget* widget, const QString& text) {
    if (!widget) return;
    SideTipHook* hook = SideTipHook::of(widget);
    if (hook && hook->alwaysSide()) return hook->setText(text);
    if (hook) widget->setToolTip({});
    delete hook;
    new SideTipHook(widget, text, true);
}

// Replacing an attach hook needs no tooltip handling here: the new hook's constructor sets the
// tooltip through setText.
void setHint(QWidget* widget, const QString& text) {
    if (!widget) return;
    SideTipHook* hook = SideTipHook::of(widget);
    if (hook && !hook->alwaysSide()) return hook->setText(text);
    // Deleting a null hook does nothing; a deleted hook no longer filters the widget's events.
    delete hook;
    new SideTipHook(widget, text, false);
}

void setSideTipsEnabled(QWidget* container, bool enabled) {
    if (container) container->setProperty(sideTipsProperty, enabled);
}

// The nearest widget with the property, starting at the widget itself, decides, so a container
// inside an enabled window can turn side tips off again; no property anywhere means off.
bool sideTipsEnabled(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        const QVariant value = w->property(sideTipsProperty);
        if (value.isValid()) return value.toBool();
    }
    return false;
}

}  // namespace SideTip
}  // namespace drovane
