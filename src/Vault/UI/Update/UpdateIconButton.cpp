/*
 * A round button that mirrors the update manager's state. Model::of turns each state into an icon,
 * an optional progress, clickability, a failure tint and tip text, or into nothing for idle and
 * checking. Construction and every stateChanged go through applyState, which stores model_ and,
 * when there is one, copies it into drawn_. This lets a disappearing button keep drawing its last
 * look while it fades. presence_, driven between 0 and 1 by a QVariantAnimation, sets both opacity
 * and scale, and the button hides when a fade-out ends. Clicks reach the manager on a later
 * event-loop turn.
 */
#include "UI/Update/UpdateIconButton.h"

#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>

#include "Platform/ReducedMotion.h"
#include "UI/Icons/IconFont.h"
#include "UI/SideTip/SideTipController.h"
#include "UI/Theme/Theme.h"
#include "Update/UpdateManager.h"

namespace drovane {

namespace {

using Kind = UpdateState::Kind;

// The smallest scale drawn while appearing or going (a scale of 0 would make the painter's transform singular).
constexpr double smallestScale = 0.00001;

}  // namespace

std::optional<UpdateIconButton::Model> UpdateIconButton::Model::of(const UpdateState& state) {
    const QString version = state.offer() ? QString::fromStdString(state.offer()->version.description()) : QString();
    switch (state.kind()) {
        case Kind::idle:
        case Kind::checking:
            return std::nullopt;
        case Kind::available:
            return Model{Codicon::arrowDown, std::nullopt, true, false,
                         QStringLiteral("Update available: download Drovane ") + version};
        case Kind::downloading: {
            // Truncation, not rounding: a progress of 0.257 gives 25.7 and shows "25%", and 0.999
            // shows "99%" rather than "100%".
            const auto percent = static_cast<long long>(std::trunc(state.progress() * 100));
            return Model{Codicon::arrowDown, state.progress(), false, false,
                         QStringLiteral("Downloading Drovane ") + version + QStringLiteral(": ") +
                             QString::number(percent) + QStringLiteral("%")};
        }
        case Kind::ready:
            return Model{Codicon::debugRestart, std::nullopt, true, false,
                         QStringLiteral("Restart to install Drovane ") + version};
        case Kind::installing:
            // Installing reports no progress of its own, so a fixed 0.5 draws a half ring.
            return Model{Codicon::debugRestart, 0.5, false, false, QStringLiteral("Installing the update")};
        case Kind::failed:
            return Model{Codicon::warning, std::nullopt, true, true,
                         QStringLiteral("Update failed: ") + state.message() + QStringLiteral(" Click to try again.")};
    }
    // Reached only if kind holds a value outside the enumerators handled above.
    return std::nullopt;
}

UpdateIconButton::UpdateIconButton(UpdateManager& updates, QWidget* parent)
    : AnimatedButton(parent), updates_(updates), drawn_{Codicon::arrowDown, std::nullopt, true, false, {}} {
    const int side = static_cast<int>(std::ceil(diameter));
    setFixedSize(side, side);
    transition_ = new QVariantAnimation(this);
    transition_->setDuration(transitionMilliseconds);
    transition_->setEasingCurve(Theme::easeOut());
    connect(transition_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        presence_ = value.toDouble();
        update();
    });
    connect(transition_, &QVariantAnimation::finished, this, [this] {
        if (!model_) hide();
    });
    connect(this, &QAbstractButton::clicked, this, &UpdateIconButton::act);
    connect(&updates_, &UpdateManager::stateChanged, this, &UpdateIconButton::refresh);
    // What is there from the start shows without a transition.
    applyState();
    // Set directly instead of animated, so the state at construction shows fully or not at all.
    presence_ = model_ ? 1 : 0;
    if (!model_) setVisible(false);
}

QSize UpdateIconButton::sizeHint() const { return size(); }

void UpdateIconButton::applyState() {
    model_ = Model::of(updates_.state());
    // With no model, drawn_, the enabled state and the tip keep their last values, so the fade-out
    // still draws the previous look.
    if (!model_) return;
    drawn_ = *model_;
    setEnabled(model_->clickable);
    SideTip::setHint(this, model_->text);
    setAccessibleName(model_->text);
}

void UpdateIconButton::refresh() {
    const bool wasPresent = model_.has_value();
    applyState();
    // Animates only when appearing or disappearing. A change between two shown states, such as
    // available to downloading, swaps the look at once.
    if (model_.has_value() != wasPresent) animatePresence(model_.has_value());
    update();
}

void UpdateIconButton::animatePresence(bool shown) {
    // Stopping first and starting from presence_ lets a reversal resume mid-way: a fade-out
    // interrupted at 0.4 fades back in from 0.4.
    transition_->stop();
    if (shown) show();
    // With reduced motion, presence jumps to its end value and a hidden button hides at once.
    if (ReducedMotion::isEnabled()) {
        presence_ = shown ? 1 : 0;
        if (!shown) hide();
        return;
    }
    transition_->setStartValue(presence_);
    transition_->setEndValue(shown ? 1.0 : 0.0);
    transition_->start();
}

void UpdateIconButton::act() {
    // The state at the moment of the click decides, not the one drawn; the call itself runs on a later turn.
    const Kind kind = updates_.state().kind();
    // updates is also the timer's context, so the queued call is dropped if the manager is
    // destroyed before it runs.
    UpdateManager* updates = &updates_;
    if (kind == Kind::available || kind == Kind::failed)
        QTimer::singleShot(0, updates, [updates] { updates->download(); });
    else if (kind == Kind::ready)
        QTimer::singleShot(0, updates, [updates] { updates->installAndRelaunch(); });
}

// Only presses inside the circle count; the square's corners do not.
bool UpdateIconButton::hitButton(const QPoint& position) const {
    QPainterPath circle;
    circle.addEllipse(QRectF(0, 0, diameter, diameter));
    return circle.contains(QPointF(position));
}

void UpdateIconButton::paintEvent(QPaintEvent*) {
    if (presence_ <= 0) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF disc(0, 0, diameter, diameter);
    const QPointF centre = disc.center();
    // presence_ sets both the fade and the shrink toward the disc's centre.
    const double scale = std::max(presence_, smallestScale);
    painter.setOpacity(presence_);
    painter.translate(centre);
    painter.scale(scale, scale);
    painter.translate(-centre);

    painter.setPen(Qt::NoPen);
    painter.setBrush(drawn_.isFailure ? Theme::redFill() : Theme::accentColor());
    painter.drawEllipse(disc);
    if (drawn_.progress) {
        const QRectF ring = disc.adjusted(ringInset, ringInset, -ringInset, -ringInset);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(Theme::withOpacity(Qt::white, 0.3), ringWidth, Qt::SolidLine, Qt::FlatCap));
        painter.drawEllipse(ring);
        // From twelve o'clock, clockwise (Qt's angles run counter-clockwise from three o'clock, in 1/16 degree).
        const double fraction = std::max(*drawn_.progress, shortestArc);
        painter.setPen(QPen(Qt::white, ringWidth, Qt::SolidLine, Qt::RoundCap));
        painter.drawArc(ring, 90 * 16, -static_cast<int>(std::round(fraction * 360 * 16)));
    } else {
        IconFont::draw(painter, drawn_.icon, disc, glyphSize, Qt::white);
    }
    QPainterPath outline;
    outline.addEllipse(disc);
    // The focus ring follows the disc's outline, not the widget's square.
    paintFocusRing(painter, outline);
}

}  // namespace drovane
