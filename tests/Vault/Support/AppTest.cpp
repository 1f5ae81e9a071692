/*
 * Helpers for widget tests that build a light or dark palette, render widgets to PNG files for
 * people to inspect, judge legibility by contrast ratio and run xdotool. renderBothAppearances
 * ties several together: it sets a palette through useAppearance, wraps the made widget in a
 * padded holder, saves it with render and passes the result to the check. Light mode is always
 * restored at the end. expectChosenMenuRowReads instead grabs the real screen, saves the picture
 * to the same folder and measures it with contrastRatio and strongestContrast.
 */
#include "AppTest.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QEnterEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QMenu>
#include <QPalette>
#include <QProcess>
#include <QScreen>
#include <QWidget>
#include <cmath>
#include <memory>

namespace drovane::test {

void useAppearance(bool dark) { QApplication::setPalette(appearancePalette(dark)); }

QPalette appearancePalette(bool dark) {
    QPalette palette;
    if (dark) {
        palette.setColor(QPalette::Window, QColor(30, 30, 30));
        palette.setColor(QPalette::WindowText, QColor(255, 255, 255, 217));
        palette.setColor(QPalette::Base, QColor(40, 40, 40));
        palette.setColor(QPalette::Text, QColor(255, 255, 255, 217));
        palette.setColor(QPalette::Button, QColor(50, 50, 50));
        palette.setColor(QPalette::ButtonText, QColor(255, 255, 255, 217));
        // The text colours here and below are partly transparent, so they blend with whatever lies
        // under them.
        palette.setColor(QPalette::PlaceholderText, QColor(255, 255, 255, 64));
        palette.setColor(QPalette::Highlight, QColor(10, 132, 255));
    } else {
        palette.setColor(QPalette::Window, QColor(236, 236, 236));
        palette.setColor(QPalette::WindowText, QColor(0, 0, 0, 217));
        palette.setColor(QPalette::Base, QColor(255, 255, 255));
        palette.setColor(QPalette::Text, QColor(0, 0, 0, 217));
        palette.setColor(QPalette::Button, QColor(255, 255, 255));
        palette.setColor(QPalette::ButtonText, QColor(0, 0, 0, 217));
        palette.setColor(QPalette::PlaceholderText, QColor(0, 0, 0, 64));
        palette.setColor(QPalette::Highlight, QColor(0, 122, 255));
    }
    // Set after the branch, so both appearances share white text on highlighted rows.
    palette.setColor(QPalette::HighlightedText, Qt::white);
    return palette;
}

// A test that runs as an ordinary user under root keeps its pictures apart, and its root copy moves them here.
QString renderingsFolder() {
    // An unset or empty variable falls back to the build tree.
    const QString apart = qEnvironmentVariable("DROVANE_TEST_RENDERINGS");
    return apart.isEmpty() ? QStringLiteral(DROVANE_BINARY_DIR "/renderings") : apart;
}

QImage render(QWidget* widget, const QString& name) {
    widget->ensurePolished();
    // Only a hidden widget is resized and shown off screen; a visible one is grabbed at its
    // current size.
    if (!widget->isVisible()) {
        widget->adjustSize();
        widget->setAttribute(Qt::WA_DontShowOnScreen);
        widget->show();
    }
    // Lets pending layout and paint events run, so the grab sees the widget in its final state.
    QApplication::processEvents();
    QImage image = widget->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    // An empty mask means the window has no outline, so nothing is cleared.
    if (!widget->mask().isEmpty()) {
        // A window cut to an outline shows nothing outside it.
        const QRegion outside = QRegion(widget->rect()) - widget->mask();
        for (const QRect& part : outside) {
            for (int y = part.top(); y <= part.bottom(); ++y)
                for (int x = part.left(); x <= part.right(); ++x) image.setPixel(x, y, 0);
        }
    }
    QDir().mkpath(renderingsFolder());
    image.save(renderingsFolder() + QLatin1Char('/') + name + QStringLiteral(".png"));
    return image;
}

QImage paintTransparent(QWidget* widget) {
    QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image.convertToFormat(QImage::Format_ARGB32);
}

void renderBothAppearances(const QString& name, const std::function<QWidget*()>& make, const RenderingCheck& check) {
    for (bool dark : {false, true}) {
        useAppearance(dark);
        // The content is made a child of the holder, so it lives until this iteration ends and
        // check can still use it.
        std::unique_ptr<QWidget> holder(new QWidget);
        holder->setAutoFillBackground(true);
        QWidget* content = make();
        content->setParent(holder.get());
        content->move(16, 16);
        content->adjustSize();
        // For example, content of 100×40 gives a 132×72 holder with a 16-pixel margin on each
        // side.
        holder->resize(content->width() + 32, content->height() + 32);
        const QImage picture = render(holder.get(), name + (dark ? QStringLiteral("-dark") : QStringLiteral("-light")));
        if (check) {
            // Failures inside check are labelled with the appearance they came from.
            SCOPED_TRACE(dark ? "dark" : "light");
            check(content, picture, content->geometry(), dark);
        }
    }
    useAppearance(false);
}

QLabel* shownToolTip() {
    // Only the first visible top-level window with this object name is returned.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible() && top->objectName() == QStringLiteral("qtooltip_label"))
            return qobject_cast<QLabel*>(top);
    return nullptr;
}

bool showsAllText(const QLabel* label) {
    const QRect room = label->contentsRect();
    const int flags = label->wordWrap() ? Qt::TextWordWrap : Qt::TextSingleLine;
    // The height of 1 << 20 leaves the height unbounded, so only the given width limits the
    // layout. For example, single-line text 120 wide in a 100-wide room fails.
    const QRect needed =
        QFontMetrics(label->font()).boundingRect(QRect(0, 0, room.width(), 1 << 20), flags, label->text());
    return needed.width() <= room.width() && needed.height() <= room.height();
}

void expectEveryLabelShowsItsText(const QWidget* root) {
    for (const QLabel* label : root->findChildren<QLabel*>()) {
        // Hidden labels and labels that show a pixmap are skipped.
        if (label->isVisible() && label->pixmap().isNull()) {
            EXPECT_TRUE(showsAllText(label)) << "cut: " << label->text().toStdString();
        }
    }
}

bool showsSomething(const QImage& image) {
    if (image.isNull()) return false;
    // Every pixel is compared with the top-left one, so a one-colour image gives false.
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != first) return true;
    return false;
}

double contrastRatio(const QColor& a, const QColor& b) {
    const auto luminance = [](const QColor& colour) {
        // Each channel is linearised before it is weighted. For example, white against black gives
        // luminances 1 and 0, so (1 + 0.05) / (0 + 0.05) = 21. Alpha plays no part.
        const auto linear = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
        return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) + 0.0722 * linear(colour.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

double strongestContrast(const QImage& image, const QRect& area, const QColor& background) {
    // Starts at 1, the lowest possible ratio, so an area that misses the image entirely gives 1.
    double strongest = 1;
    const QRect inside = area & image.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            strongest = std::max(strongest, contrastRatio(image.pixelColor(x, y), background));
    return strongest;
}

void expectChosenMenuRowReads(QMenu* menu, const QString& picture) {
    QApplication::processEvents();
    // On failure, ASSERT returns from this function before any screen is grabbed.
    ASSERT_NE(menu->activeAction(), nullptr) << "no row chosen";
    const QRect row = menu->actionGeometry(menu->activeAction());
    const QPoint at = menu->mapToGlobal(QPoint());
    // Grabs window 0 at the menu's global position and size, so the picture shows the screen as it
    // really is.
    const QImage shown = QGuiApplication::primaryScreen()
                             ->grabWindow(0, at.x(), at.y(), menu->width(), menu->height())
                             .toImage()
                             .convertToFormat(QImage::Format_ARGB32);
    QDir().mkpath(renderingsFolder());
    shown.save(renderingsFolder() + QLatin1Char('/') + picture + QStringLiteral(".png"));
    // The fill is sampled 3 pixels inside the row's right edge at its middle height, beside the
    // text.
    const QColor fill = shown.pixelColor(row.right() - 3, row.center().y());
    EXPECT_GT(contrastRatio(fill, QApplication::palette().color(QPalette::Base)), 1.5)
        << "the chosen row is not filled";
    // The row is inset by 4 pixels left and right and 2 pixels top and bottom, so its edges are
    // not counted as ink.
    EXPECT_GE(strongestContrast(shown, row.adjusted(4, 2, -4, -2), fill), 4.5) << "on " << fill.name().toStdString();
}

bool xdotool(const QStringList& arguments) {
    QProcess process;
    // xdotool's output goes to this program's own stdout and stderr.
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(QStringLiteral("xdotool"), arguments);
    const QString command = "xdotool " + arguments.join(' ');
    if (!process.waitForStarted(30000)) {
        qWarning("%s did not start", qPrintable(command));
        return false;
    }
    // Waits until the process ends or 30 seconds pass.
    waitUntil([&] { return process.state() == QProcess::NotRunning; }, 30000);
    if (process.state() != QProcess::NotRunning) {
        // A process still running at the limit is killed and reaped before the failure is
        // reported.
        process.kill();
        process.waitForFinished();
        qWarning("%s did not end", qPrintable(command));
        return false;
    }
    // A crash or a non-zero exit code both count as failure.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        qWarning("%s failed", qPrintable(command));
        return false;
    }
    return true;
}

void sendEnter(QWidget* widget, QPointF at) {
    // The local, scene and global positions are all set to `at`.
    QEnterEvent event(at, at, at);
    QApplication::sendEvent(widget, &event);
}

void sendLeave(QWidget* widget) {
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(widget, &event);
}

}  // namespace drovane::test
