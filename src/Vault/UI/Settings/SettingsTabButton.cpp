/*
 * Implements the tab buttons and their bar. Each button sizes itself from its label and paints its
 * own glyph, label, highlight and focus ring. Arrow, Home and End keys are handled by collecting
 * the sibling tabs in the parent and ordering them by x. Only the checked tab is a Tab-focus stop,
 * and each toggle tells assistive technology. A factory, installed once when the first tab or bar
 * is made, gives the two classes their accessible roles.
 */
#include "UI/Settings/SettingsTabButton.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "UI/Buttons/AnimatedButton.h"
#include "UI/Icons/IconFont.h"
#include "UI/Theme/Theme.h"

namespace drovane {

namespace {
constexpr int padding = 6;   // around the glyph and label
constexpr int labelGap = 3;  // between glyph and label
// No tab is narrower than this, however short its label.
constexpr int leastWidth = 64;

class TabAccessible : public QAccessibleWidget {
  public:
    explicit TabAccessible(SettingsTabButton* tab) : QAccessibleWidget(tab, QAccessible::PageTab) {}

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        const auto* tab = static_cast<const SettingsTabButton*>(widget());
        state.selectable = true;
        state.selected = tab->isChecked();
        // Every tab can be reached: the keys move the focus from the selected one.
        state.focusable = true;
        return state;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override {
        if (name == pressAction()) static_cast<SettingsTabButton*>(widget())->click();
    }
};

// The names are the qualified class names the meta-object system reports, namespace included; any
// other class gets null here.
QAccessibleInterface* makeAccessible(const QString& className, QObject* object) {
    if (className == QLatin1String("drovane::SettingsTabButton"))
        return new TabAccessible(static_cast<SettingsTabButton*>(object));
    if (className == QLatin1String("drovane::SettingsTabBar"))
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::PageTabList);
    return nullptr;
}

void installAccessibility() {
    // A function-local static is initialised only once, so the factory is installed a single time
    // however many tabs and bars are made.
    static const bool installed = [] {
        QAccessible::installFactory(&makeAccessible);
        return true;
    }();
    (void)installed;
}

QPainterPath shapeOf(const QWidget* tab) {
    QPainterPath shape;
    // The half-pixel inset keeps the antialiased edge inside the widget; the same path is filled
    // for the highlight and outlined for the focus ring.
    shape.addRoundedRect(QRectF(tab->rect()).adjusted(0.5, 0.5, -0.5, -0.5), 7, 7);
    return shape;
}

}  // namespace

SettingsTabBar::SettingsTabBar(QWidget* parent) : QWidget(parent) {
    installAccessibility();
    setAccessibleName(QStringLiteral("Settings pages"));
}

SettingsTabButton::SettingsTabButton(const QString& label, Codicon icon, QWidget* parent)
    : QAbstractButton(parent), icon_(icon) {
    installAccessibility();
    setText(label);
    setCheckable(true);
    setFont(Theme::caption());
    // Tabs start outside the Tab chain; the toggled handler below lets the checked one in and
    // takes an unchecked one out.
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(label);
    // Only the selected tab is a stop of the Tab chain.
    connect(this, &QAbstractButton::toggled, this, [this](bool checked) {
        setFocusPolicy(checked ? Qt::TabFocus : Qt::NoFocus);
        if (QAccessible::isActive()) {
            // Only the selected flag is marked as changed; its new value is read back through
            // TabAccessible::state.
            QAccessible::State changed;
            changed.selected = true;
            QAccessibleStateChangeEvent event(this, changed);
            QAccessible::updateAccessibility(&event);
        }
    });
}

QSize SettingsTabButton::sizeHint() const {
    const QFontMetrics metrics(font());
    // The label advance plus 6 on each side, but at least 64: a 40-wide label gives 64 and an
    // 80-wide one gives 92. The height is 6 + 16 + 3 + the line height + 6.
    const int width = std::max(leastWidth, metrics.horizontalAdvance(text()) + 2 * padding);
    return {width, padding + glyphSize + labelGap + metrics.height() + padding};
}

QColor SettingsTabButton::checkedFill() { return Theme::withOpacity(Theme::primary(), 0.09); }

QColor SettingsTabButton::checkedInk() {
    // The accent, tinted by textTint to read on the checked fill as that fill shows over the
    // canvas.
    return Theme::textTint(Theme::accentColor(), {Theme::paintedOver(checkedFill(), Theme::canvas())});
}

void SettingsTabButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    const QPainterPath shape = shapeOf(this);
    // A checked tab gets its fill; an unchecked tab gets a fainter 0.05 wash only while it is held
    // down.
    if (isChecked() || isDown())
        painter.fillPath(shape, isChecked() ? checkedFill() : Theme::withOpacity(Theme::primary(), 0.05));
    const QColor ink = isChecked() ? checkedInk() : Theme::primary();
    const QRectF glyph(0, padding, width(), glyphSize);
    IconFont::draw(painter, icon_, glyph, glyphSize, ink);
    const QFontMetrics metrics(font());
    const QRectF label(0, glyph.bottom() + labelGap, width(), metrics.height());
    painter.setFont(font());
    // Unchecked, the glyph is primary but the label is secondary; checked, both take the accent
    // ink.
    painter.setPen(isChecked() ? ink : Theme::secondary());
    painter.drawText(label, Qt::AlignHCenter | Qt::AlignTop, text());
    if (hasFocus()) AnimatedButton::drawFocusRing(painter, shape);
}

void SettingsTabButton::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (key != Qt::Key_Left && key != Qt::Key_Right && key != Qt::Key_Home && key != Qt::Key_End)
        return QAbstractButton::keyPressEvent(event);
    QList<SettingsTabButton*> tabs =
        parentWidget() ? parentWidget()->findChildren<SettingsTabButton*>(Qt::FindDirectChildrenOnly) : QList{this};
    // Sorted by x, the order on screen, not the order of the children.
    std::ranges::sort(tabs, {}, [](const SettingsTabButton* tab) { return tab->x(); });
    const qsizetype here = tabs.indexOf(this);
    const qsizetype count = tabs.size();
    qsizetype next = here;
    if (key == Qt::Key_Home) next = 0;
    if (key == Qt::Key_End) next = count - 1;
    // count is added before subtracting one so the index never goes negative: with 5 tabs, Left
    // from 0 gives (0 + 5 - 1) % 5 = 4, the last tab, and Right from 4 gives 0.
    if (key == Qt::Key_Left) next = (here + count - 1) % count;
    if (key == Qt::Key_Right) next = (here + 1) % count;
    SettingsTabButton* target = tabs.at(next);
    // Already on the target (Home on the first tab, or a single tab): nothing to select or move.
    if (target == this) return;
    // click, not setChecked, so that clicked fires and whatever listens for a mouse click reacts
    // the same way.
    target->click();
    // The focus goes with the selection, so the next arrow key starts from the new tab.
    target->setFocus(Qt::TabFocusReason);
}

void SettingsTabButton::focusInEvent(QFocusEvent* event) {
    QAbstractButton::focusInEvent(event);
    // paintEvent draws the ring from hasFocus, so a repaint is needed for the ring to show or go
    // at once.
    update();
}

void SettingsTabButton::focusOutEvent(QFocusEvent* event) {
    QAbstractButton::focusOutEvent(event);
    update();
}

}  // namespace drovane
