/*
 * Runs the transient message panel. show sizes the geometry for the detail, builds the frameless
 * panel on first use and opens the shape; a single-shot hide timer later collapses it, and a
 * second timer hides the window once the collapse has had its 450 ms. Two animations drive the
 * view: one moves openness between 0 and 1 and refits the window to the interpolated outline at
 * every step, the other fades the texts. NotchPanel keeps a reference to the NotchHUD and reads
 * message, geometry, outline and opacity from it at each paint, so the NotchHUD's state alone
 * decides what is drawn.
 */
#include "UI/NotchHUD/NotchHUD.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QEasingCurve>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>
#include <cmath>

#include "Platform/Compositor.h"
#include "Platform/ReducedMotion.h"
#include "Platform/ScreenCapturePolicy.h"
#include "UI/Icons/AppIcon.h"
#include "UI/Theme/Theme.h"
#include "UI/Theme/WindowShape.h"
#include "UI/Unlock/UnlockStatus.h"

namespace drovane {
namespace {

// A damped spring (response 0.45 s, damping fraction 0.8) over a 0.6 s animation: a small overshoot, then rest.
qreal springCurve(qreal progress) {
    // The step response of an underdamped oscillator: omega = 2π/0.45 ≈ 13.96 rad/s, decay =
    // 0.8·omega ≈ 11.17, damped frequency = omega·sqrt(1 − 0.64) ≈ 8.38.
    constexpr double response = 0.45, damping = 0.8, length = 0.6;
    const double omega = 2 * M_PI / response;
    const double decay = damping * omega;
    const double damped = omega * std::sqrt(1 - damping * damping);
    const double t = progress * length;
    // At t = 0.6 s the residual is about e^−6.7 ≈ 0.001, so the end is pinned to exactly 1 and the
    // animation stops at rest.
    if (progress >= 1) return 1;
    return 1 - std::exp(-decay * t) * (std::cos(damped * t) + decay / damped * std::sin(damped * t));
}

// A rectangle whose top corners have radius `top` and bottom corners radius `bottom`.
QPainterPath unevenRoundedRect(const QRectF& r, double top, double bottom) {
    // Both radii are clamped to half the side: for the 96 x 8 sliver the 22 and 24 become 4, so
    // the ends are fully round.
    top = std::min({top, r.width() / 2, r.height() / 2});
    bottom = std::min({bottom, r.width() / 2, r.height() / 2});
    QPainterPath path;
    path.moveTo(r.left() + top, r.top());
    path.lineTo(r.right() - top, r.top());
    path.quadTo(r.right(), r.top(), r.right(), r.top() + top);
    path.lineTo(r.right(), r.bottom() - bottom);
    // The bottom corners are cubics with their control points at 0.3 of the radius, which gives a
    // softer, more continuous curve than the quadratic top corners.
    path.cubicTo(r.right(), r.bottom() - bottom * 0.3, r.right() - bottom * 0.3, r.bottom(), r.right() - bottom,
                 r.bottom());
    path.lineTo(r.left() + bottom, r.bottom());
    path.cubicTo(r.left() + bottom * 0.3, r.bottom(), r.left(), r.bottom() - bottom * 0.3, r.left(),
                 r.bottom() - bottom);
    path.lineTo(r.left(), r.top() + top);
    path.quadTo(r.left(), r.top(), r.left() + top, r.top());
    path.closeSubpath();
    return path;
}

// The detail line's font: the system font at 12 points, made once like Theme's fonts.
const QFont& notchDetailFont() {
    // Built on first use from the application font, so it follows whatever font is set before the
    // first call.
    static const QFont font = [] {
        QFont result = QApplication::font();
        result.setPixelSize(12);
        return result;
    }();
    return font;
}

// The room of the texts beside the icon: the panel less 20 points each side, the icon (36) and its gap (12).
constexpr double detailWidth = NotchHUD::panelWidth - 40 - 36 - 12;

// The on-screen window: a parentless tooltip-style window that stays on top, never takes focus and
// lets input through.
class NotchPanel : public QWidget {
  public:
    explicit NotchPanel(NotchHUD& hud)
        : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                               Qt::WindowDoesNotAcceptFocus | Qt::WindowTransparentForInput |
                               Qt::NoDropShadowWindowHint),
          hud_(hud) {
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        // Clears the whole window to transparent first so that, on a translucent window, nothing
        // of an earlier, larger shape stays outside the current outline.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(rect(), Qt::transparent);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);

        const auto& geometry = hud_.geometry();
        painter.fillPath(hud_.shapeOutline(), NotchHUD::surface());

        // The shape is drawn even at zero opacity; only the icon and texts are skipped.
        if (hud_.contentOpacity() <= 0) return;
        painter.setOpacity(hud_.contentOpacity());
        // The content row sits below the notch height (0 here) with 20 points on each side and
        // spans the geometry's content height.
        const QRectF row(20, geometry.notchHeight, width() - 40, geometry.content);
        const QRectF icon(row.left(), row.center().y() - 18, 36, 36);
        AppIcon::icon().paint(&painter, icon.toRect());
        const QFont& titleFont = Theme::headline();
        const QFont& detailFont = notchDetailFont();
        const QFontMetricsF titleMetrics(titleFont), detailMetrics(detailFont);
        const double textLeft = icon.right() + 12;
        const QStringList detail = NotchHUD::detailShown(hud_.message().detail);
        // At least one detail line is reserved, so an empty detail keeps the title where a
        // one-line detail would put it.
        const double block = titleMetrics.height() + 2 + detailMetrics.height() * std::max<qsizetype>(1, detail.size());
        const double top = row.center().y() - block / 2;
        const double textWidth = row.right() - textLeft;
        painter.setPen(NotchHUD::titleColor());
        painter.setFont(titleFont);
        // The title is elided to one line, while the detail lines arrive already fitted by
        // detailShown.
        painter.drawText(QRectF(textLeft, top, textWidth, titleMetrics.height()), Qt::AlignLeft | Qt::TextSingleLine,
                         titleMetrics.elidedText(hud_.message().title, Qt::ElideRight, textWidth));
        painter.setPen(NotchHUD::detailColor());
        painter.setFont(detailFont);
        double lineTop = top + titleMetrics.height() + 2;
        for (const QString& line : detail) {
            painter.drawText(QRectF(textLeft, lineTop, textWidth, detailMetrics.height()),
                             Qt::AlignLeft | Qt::TextSingleLine, line);
            lineTop += detailMetrics.height();
        }
    }

  private:
    NotchHUD& hud_;
};

// A screen reader meets the panel as the notification it is, which it reads out as it shows: its title is its name,
// its detail its description.
QAccessibleInterface* accessibleNotch(const QString&, QObject* object) {
    // Consulted for every object; returning null for anything but the panel leaves other objects
    // to Qt's default interfaces.
    if (auto* panel = dynamic_cast<NotchPanel*>(object)) return new QAccessibleWidget(panel, QAccessible::Notification);
    return nullptr;
}

}  // namespace

NotchHUD::Geometry NotchHUD::Geometry::forScreen(const QRectF& screen, const QRectF& available, double content) {
    Geometry geometry;
    geometry.content = content;
    // notchWidth and notchHeight stay 0, so the frame is 360 wide, content tall, centred on the
    // screen and 6 below the available top: a 1920-wide screen with its available area from y = 32
    // gives (780, 38, 360, 64).
    const double topEdge = available.top() + topGap;
    const double height = geometry.notchHeight + content;
    geometry.frame = QRectF(screen.center().x() - panelWidth / 2, topEdge, panelWidth, height);
    return geometry;
}

QStringList NotchHUD::detailShown(const QString& detail) {
    // An empty detail shows no line at all instead of one empty line.
    if (detail.isEmpty()) return {};
    // The fitted text comes back as newline-joined lines, at most four, within 272 points (360 −
    // 40 − 36 − 12).
    return UnlockStatus::fittedLines(detail, notchDetailFont(), detailWidth, detailLines).split(QLatin1Char('\n'));
}

double NotchHUD::contentHeightFor(const QString& detail) {
    // Each line beyond the first adds one detail-font line height, rounded up: three lines give 64
    // + ceil(2 × line height).
    const qsizetype lines = std::max<qsizetype>(1, detailShown(detail).size());
    const double extra = QFontMetricsF(notchDetailFont()).height() * double(lines - 1);
    return contentHeight + std::ceil(extra);
}

NotchHUD& NotchHUD::shared() {
    // Created on the first call and kept for later calls.
    static NotchHUD* instance = new NotchHUD();
    return *instance;
}

NotchHUD::NotchHUD() {
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        // Without a primary screen the default geometry stays until show finds a screen.
        geometry_ = Geometry::forScreen(QRectF(screen->geometry()), QRectF(screen->availableGeometry()));
    }
    hideTimer_ = new QTimer(this);
    hideTimer_->setSingleShot(true);
    hideTimer_->setTimerType(Qt::PreciseTimer);
    orderOutTimer_ = new QTimer(this);
    orderOutTimer_->setSingleShot(true);
    orderOutTimer_->setTimerType(Qt::PreciseTimer);
    orderOutTimer_->setInterval(withdrawMilliseconds);
    // Withdrawal is two steps: collapse the shape now, then hide the window once the order-out
    // interval has run.
    connect(hideTimer_, &QTimer::timeout, this, [this] {
        setExpanded(false);
        orderOutTimer_->start();
    });
    // The panel is only hidden, not destroyed, so the next show reuses it.
    connect(orderOutTimer_, &QTimer::timeout, this, [this] {
        if (panel_) panel_->hide();
    });
    shapeAnimation_ = new QVariantAnimation(this);
    // Every animation step refits the window to the new outline, which is what keeps an
    // uncomposited window cut to the shape as it moves.
    connect(shapeAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        openness_ = value.toDouble();
        refreshPanel();
    });
    contentAnimation_ = new QVariantAnimation(this);
    contentAnimation_->setDuration(200);
    contentAnimation_->setEasingCurve(Theme::easeOut());
    connect(contentAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        contentOpacity_ = value.toDouble();
        if (panel_) panel_->update();
    });
}

// The panel has no parent, so it is not deleted with this object and is deleted here.
NotchHUD::~NotchHUD() { delete panel_; }

QPainterPath NotchHUD::shapeOutline() const {
    const QSizeF shape = shapeSize();
    // The shape hangs from the top edge of the panel, centred.
    const QRectF rect((panelWidth - shape.width()) / 2, 0, shape.width(), shape.height());
    // Without a notch the top corners get topRadius; with one they stay square so the shape joins
    // the notch.
    const bool notched = geometry_.notchHeight > 0;
    return unevenRoundedRect(rect, notched ? 0 : topRadius, bottomRadius);
}

void NotchHUD::refreshPanel() {
    if (!panel_) return;
    WindowShape::fit(panel_, shapeOutline(), composited_);
    panel_->update();
}

QSizeF NotchHUD::shapeSize() const {
    const bool notched = geometry_.notchHeight > 0;
    const QSizeF collapsed(notched ? geometry_.notchWidth : collapsedWidth,
                           notched ? geometry_.notchHeight : collapsedHeight);
    const QSizeF open(panelWidth, geometry_.notchHeight + geometry_.content);
    // Linear between collapsed and open by openness: at 0.5 the unnotched shape is 228 x 36 for a
    // 64-point content, and a spring overshoot past 1 makes it briefly larger than open.
    return collapsed + (open - collapsed) * openness_;
}

int NotchHUD::shapeAnimationMilliseconds() const { return shapeAnimation_->duration(); }

bool NotchHUD::isShown() const { return panel_ && panel_->isVisible(); }

// -1 also while the order-out timer runs, since the hide timer has already fired by then.
int NotchHUD::remainingBeforeWithdrawal() const { return hideTimer_->isActive() ? hideTimer_->remainingTime() : -1; }

bool NotchHUD::isOrderingOut() const { return orderOutTimer_->isActive(); }

void NotchHUD::makePanel() {
    // The accessibility factory is installed once per process, on the first panel made.
    static const bool accessible = [] {
        QAccessible::installFactory(&accessibleNotch);
        return true;
    }();
    (void)accessible;
    panel_ = new NotchPanel(*this);
    // Applied when the panel is created.
    ScreenCapturePolicy::apply(panel_);
}

void NotchHUD::setExpanded(bool expanded) {
    expanded_ = expanded;
    // Starting from the current openness lets a reversal mid-animation continue from where the
    // shape is instead of jumping.
    shapeAnimation_->stop();
    // Reduced motion is checked at each change, so a setting changed between shows takes effect on
    // the next one.
    if (ReducedMotion::isEnabled()) {
        shapeAnimation_->setDuration(120);
        shapeAnimation_->setEasingCurve(Theme::easeInOut());
    } else {
        shapeAnimation_->setDuration(600);
        QEasingCurve spring;
        spring.setCustomType(springCurve);
        shapeAnimation_->setEasingCurve(spring);
    }
    shapeAnimation_->setStartValue(openness_);
    shapeAnimation_->setEndValue(expanded ? 1.0 : 0.0);
    shapeAnimation_->start();

    // The text fades in after the shape has started to grow, and out at once.
    contentAnimation_->stop();
    contentAnimation_->setStartValue(contentOpacity_);
    contentAnimation_->setEndValue(expanded ? 1.0 : 0.0);
    if (expanded) {
        // The 150 ms delay is cancelled in effect if a collapse comes first, because the fade
        // starts only while still expanded; the timer is tied to the animation's lifetime.
        QTimer::singleShot(150, contentAnimation_, [this] {
            if (expanded_) contentAnimation_->start();
        });
    } else {
        contentAnimation_->start();
    }
}

void NotchHUD::show(const QString& title, const QString& detail, double seconds) {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    // The geometry is recomputed on every show, so the height follows the new detail and the
    // position follows the current primary screen.
    geometry_ = Geometry::forScreen(QRectF(screen->geometry()), QRectF(screen->availableGeometry()),
                                   contentHeightFor(detail));
    if (!panel_) makePanel();
    message_ = Message{title, detail};
    // The accessible texts are the full title and detail, not the elided or fitted versions drawn.
    panel_->setAccessibleName(title);
    panel_->setAccessibleDescription(detail);
    // Compositing is checked again on each show and kept for every refit until the next show.
    composited_ = Compositor::isActive();
    panel_->setGeometry(geometry_.frame.toRect());
    // Refit before showing so the window first appears cut to the current outline.
    refreshPanel();
    panel_->show();
    panel_->raise();
    // Cancels a pending hide, so a show during withdrawal keeps the window up and the next line
    // reopens the shape.
    orderOutTimer_->stop();
    // An already open shape is not animated again; only its text changes.
    if (!expanded_) setExpanded(true);
    // Negative seconds count as 0, and the value is rounded to milliseconds: 2.5 s starts a 2500
    // ms timer.
    hideTimer_->start(static_cast<int>(std::lround(std::max(seconds, 0.0) * 1000)));
}

}  // namespace drovane
