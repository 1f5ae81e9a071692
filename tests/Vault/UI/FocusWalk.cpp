/*
 * Helpers that walk a window's Tab chain and check the result. walkTabChain reads the widget with
 * focus and records its accessible name and role. It then grabs a settled picture through
 * surroundings, notes its screen rectangle and whether it shows, saves that picture, and presses
 * Tab through pressKeys. The previous stop's unfocused picture is grabbed only after each press
 * has moved focus on. expectWellFormedStops, expectReadingOrder and indexOf then read the returned
 * vector, while tabUntil, accentPixels, changedPixels and focusName serve tests directly.
 */
#include "FocusWalk.h"

#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QDir>

#include "AppTest.h"
#include "DesktopInput.h"
#include "UI/Theme/Theme.h"

namespace drovane::test {

namespace {

// The key name every Tab press hands to pressKeys.
const QString tab = QStringLiteral("Tab");

// Maps the widget's own origin to global coordinates and keeps its size, so a 50×20 widget at (10,
// 20) inside a window whose content starts at (100, 100) gives (110, 120, 50×20).
QRect screenRect(const QWidget* widget) { return {widget->mapToGlobal(QPoint(0, 0)), widget->size()}; }

// Whether all of `widget` shows: inside its window and the viewport of every scrolling area it lies in.
bool inView(const QWidget* widget) {
    // The window is checked first; only then each enclosing scroll area.
    if (!liesWithin(widget, widget->window())) return false;
    // A scroll area counts only when its viewport contains the widget, so a scroll area's own
    // scrollbars, which are not in the viewport, are not judged against it.
    for (const QWidget* above = widget->parentWidget(); above; above = above->parentWidget())
        if (const auto* scroll = qobject_cast<const QAbstractScrollArea*>(above))
            if (scroll->viewport()->isAncestorOf(widget) && !liesWithin(widget, scroll->viewport())) return false;
    // Reached when no enclosing viewport clips the widget, including when there is no scroll area
    // at all.
    return true;
}

}  // namespace

// A pixel counts when its alpha exceeds 200 and each of red, green and blue is within 23 of the
// accent. With accent (0, 120, 215), the pixel (10, 130, 200) counts, but (30, 120, 215) does not.
int accentPixels(const QImage& image) {
    const QColor accent = Theme::accentColor();
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            count += c.alpha() > 200 && std::abs(c.red() - accent.red()) < 24 &&
                     std::abs(c.green() - accent.green()) < 24 && std::abs(c.blue() - accent.blue()) < 24;
        }
    return count;
}

int changedPixels(const QImage& a, const QImage& b) {
    // Different sizes count as entirely changed, using the larger area: 10×10 against 20×4 gives
    // 100.
    if (a.size() != b.size()) return std::max(a.width() * a.height(), b.width() * b.height());
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) count += a.pixel(x, y) != b.pixel(x, y);
    return count;
}

// The goal is checked before every press, so nothing is pressed when it already holds. A failed
// press returns false at once, and after `limit` presses the goal is checked one last time.
bool tabUntil(const std::function<bool()>& reached, int limit) {
    for (int i = 0; i < limit && !reached(); ++i)
        if (!pressKeys({tab})) return false;
    return reached();
}

QImage surroundings(QWidget* widget) {
    // Grabs the parent's painting of the widget's rectangle widened by 4 pixels on every side, so
    // a frame drawn by the parent is included; a widget with no parent grabs only itself.
    const auto take = [widget] {
        QWidget* parent = widget->parentWidget();
        return (parent ? parent->grab(widget->geometry().adjusted(-4, -4, 4, 4)) : widget->grab()).toImage();
    };
    QImage picture = take();
    // Grabs until two consecutive pictures match, for at most 2000 ms; if they still differ then,
    // the latest grab is returned anyway.
    waitUntil(
        [&] {
            QImage again = take();
            const bool same = again == picture;
            picture = std::move(again);
            return same;
        },
        2000);
    return picture;
}

QString describe(const Stop& stop) {
    // The role is printed in hexadecimal, so a push button named Save reads as: QPushButton "Save"
    // role 0x2b.
    return QStringLiteral("%1 \"%2\" role 0x%3").arg(stop.className, stop.name).arg(int(stop.role), 0, 16);
}

std::vector<Stop> walkTabChain(const QString& prefix, int limit) {
    // The folder must exist before any picture is saved into it.
    QDir().mkpath(renderingsFolder());
    std::vector<Stop> stops;
    for (int i = 0; i < limit; ++i) {
        QWidget* focus = QApplication::focusWidget();
        // The walk ends when nothing has focus or when focus has come back to the first stop,
        // which closes the loop.
        if (!focus || (!stops.empty() && focus == stops.front().widget)) break;
        Stop stop;
        stop.widget = focus;
        stop.className = QString::fromLatin1(focus->metaObject()->className());
        // Without an accessible interface, the name stays empty and the role stays NoRole, which
        // expectWellFormedStops rejects.
        if (QAccessibleInterface* face = QAccessible::queryAccessibleInterface(focus)) {
            stop.name = face->text(QAccessible::Name);
            stop.role = face->role();
        }
        stop.focused = surroundings(focus);
        stop.place = screenRect(focus);
        stop.inView = inView(focus);
        // The index is padded to two digits: prefix "login" at stop 3 gives focus-login-03.png.
        stop.focused.save(
            QStringLiteral("%1/focus-%2-%3.png").arg(renderingsFolder(), prefix).arg(i, 2, 10, QChar('0')));
        // Focus has just moved to the current widget, so this is the earliest moment the previous
        // stop can be pictured without focus. A destroyed widget leaves its QPointer null and is
        // skipped.
        if (!stops.empty() && stops.back().widget) stops.back().unfocused = surroundings(stops.back().widget);
        stops.push_back(stop);
        // A failed Tab press ends the walk with the stops gathered so far.
        if (!pressKeys({tab})) break;
    }
    // The last stop gets its unfocused picture only if focus has actually left it.
    if (!stops.empty() && stops.back().widget && QApplication::focusWidget() != stops.back().widget)
        stops.back().unfocused = surroundings(stops.back().widget);
    return stops;
}

// The ASSERT on a null widget returns from the whole function, so stops after a destroyed widget
// go unchecked. With checkPlace false, only the view and window checks are skipped.
void expectWellFormedStops(const std::vector<Stop>& stops, const QWidget* window, bool checkPlace) {
    for (const Stop& stop : stops) {
        SCOPED_TRACE(describe(stop).toStdString());
        ASSERT_TRUE(stop.widget);
        EXPECT_TRUE(stop.widget->isVisible());
        if (checkPlace) {
            EXPECT_TRUE(stop.inView) << "out of view while it had the keyboard";
            EXPECT_TRUE(window->isAncestorOf(stop.widget) || window == stop.widget);
        }
        EXPECT_FALSE(stop.name.trimmed().isEmpty()) << "a name";
        EXPECT_NE(stop.role, QAccessible::NoRole);
        EXPECT_NE(stop.role, QAccessible::Client) << "a role of its own";
        // The last stop may have no unfocused picture, and then its focus indication is not
        // compared.
        if (!stop.unfocused.isNull()) EXPECT_NE(stop.focused, stop.unfocused) << "a visible focus indication";
    }
}

// A stop matches the widget itself or any descendant, so the inner editor of a compound control
// counts, and the earliest matching stop wins. `widget` must not be null.
int indexOf(const std::vector<Stop>& stops, const QWidget* widget) {
    for (size_t i = 0; i < stops.size(); ++i)
        if (stops[i].widget && (stops[i].widget == widget || widget->isAncestorOf(stops[i].widget))) return int(i);
    return -1;
}

// findChildren searches recursively, and the root itself is never included. Widgets with a focus
// proxy are left out because focus goes to the proxy instead.
std::vector<QWidget*> tabReachableControls(const QWidget* root) {
    std::vector<QWidget*> controls;
    for (QWidget* widget : root->findChildren<QWidget*>())
        if (widget->isVisible() && widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus) &&
            !widget->focusProxy())
            controls.push_back(widget);
    return controls;
}

void expectReadingOrder(const std::vector<Stop>& stops) {
    for (size_t i = 1; i < stops.size(); ++i) {
        const QRect& before = stops[i - 1].place;
        const QRect& after = stops[i].place;
        SCOPED_TRACE((describe(stops[i - 1]) + QStringLiteral(" then ") + describe(stops[i])).toStdString());
        // On one line when they share most of the lower one's height.
        const int shared = std::min(before.bottom(), after.bottom()) - std::max(before.top(), after.top());
        const bool oneLine = shared * 2 > std::min(before.height(), after.height());
        if (oneLine) {
            EXPECT_GE(after.left(), before.right()) << "to the right on its line";
        } else {
            EXPECT_GT(after.center().y(), before.bottom()) << "below";
        }
    }
}

// Falls back to "nothing" when no widget has the keyboard.
QString focusName() {
    QWidget* focus = QApplication::focusWidget();
    return focus ? QString::fromLatin1(focus->metaObject()->className()) + QLatin1Char(' ') + focus->accessibleName()
                 : QStringLiteral("nothing");
}

}  // namespace drovane::test
