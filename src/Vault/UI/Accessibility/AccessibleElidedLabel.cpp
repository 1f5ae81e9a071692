/*
 * Exposes each ElidedLabel as static text whose name and text interface carry the label's whole
 * text, while the label may paint it cut short. installFactory registers create once, and create
 * answers only for ElidedLabel objects. interface_cast hands out this object's own
 * QAccessibleTextInterface side. text, characterCount and characterRect each read label()->text()
 * at the moment of the call, and offsetAtPoint searches through characterRect.
 */
#include "UI/Accessibility/AccessibleElidedLabel.h"

#include <QFontMetrics>
#include <QStyle>
#include <algorithm>

#include "UI/QuickAccess/ElidedLabel.h"

namespace drovane {
namespace {

QAccessibleInterface* create(const QString&, QObject* object) {
    auto* label = qobject_cast<ElidedLabel*>(object);
    return label ? new AccessibleElidedLabel(label) : nullptr;
}

}  // namespace

void AccessibleElidedLabel::installFactory() {
    static const bool installed = [] {
        QAccessible::installFactory(&create);
        return true;
    }();
    (void)installed;
}

AccessibleElidedLabel::AccessibleElidedLabel(ElidedLabel* label) : QAccessibleWidget(label, QAccessible::StaticText) {}

ElidedLabel* AccessibleElidedLabel::label() const { return static_cast<ElidedLabel*>(widget()); }

QString AccessibleElidedLabel::text(QAccessible::Text t) const {
    if (t == QAccessible::Name) {
        const QString name = widget()->accessibleName();
        // An accessible name set on the widget wins; otherwise the whole text is used, not the cut
        // one on screen.
        return name.isEmpty() ? label()->text() : name;
    }
    // The tooltip repeats the text while it is cut short: no description of its own.
    if (t == QAccessible::Description) return widget()->accessibleDescription();
    return QAccessibleWidget::text(t);
}

void* AccessibleElidedLabel::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

void AccessibleElidedLabel::selection(int, int* startOffset, int* endOffset) const {
    *startOffset = 0;
    *endOffset = 0;
}

QString AccessibleElidedLabel::text(int startOffset, int endOffset) const {
    const QString whole = label()->text();
    startOffset = std::clamp(startOffset, 0, int(whole.size()));
    // Offsets are kept inside the text. A negative end means the end of the text, and an end
    // before the start becomes the start, which gives an empty string instead of a negative
    // length. For "Savings", (2, -1) gives "vings" and (5, 3) gives "".
    endOffset = endOffset < 0 ? int(whole.size()) : std::clamp(endOffset, startOffset, int(whole.size()));
    return whole.mid(startOffset, endOffset - startOffset);
}

int AccessibleElidedLabel::characterCount() const { return int(label()->text().size()); }

QRect AccessibleElidedLabel::characterRect(int offset) const {
    const ElidedLabel* shown = label();
    const QString whole = shown->text();
    // Only a text shown whole has a place for every character; a cut one is read through the text, not on screen.
    if (offset < 0 || offset >= whole.size() || shown->isElided()) return {};
    const QFontMetrics metrics(shown->shownFont());
    // The line is placed as the label aligns it, centred vertically and as wide as the whole text.
    // Each character then starts after the advance of the text before it.
    const QRect line = QStyle::alignedRect(shown->layoutDirection(), shown->alignment() | Qt::AlignVCenter,
                                           QSize(metrics.horizontalAdvance(whole), metrics.height()), shown->rect());
    const int left = line.left() + metrics.horizontalAdvance(whole.left(offset));
    const QRect local(left, line.top(), metrics.horizontalAdvance(whole.mid(offset, 1)), line.height());
    return QRect(shown->mapToGlobal(local.topLeft()), local.size());
}

int AccessibleElidedLabel::offsetAtPoint(const QPoint& point) const {
    // Each offset is tried in turn through characterRect. While the label is elided every
    // rectangle is empty, so the result is -1.
    for (int offset = 0; offset < characterCount(); ++offset)
        if (characterRect(offset).contains(point)) return offset;
    return -1;
}

QString AccessibleElidedLabel::attributes(int offset, int* startOffset, int* endOffset) const {
    *startOffset = offset;
    *endOffset = offset;
    return {};
}

}  // namespace drovane
