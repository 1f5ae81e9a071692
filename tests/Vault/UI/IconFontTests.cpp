/*
 * Tests for the bundled icon font, the Codicon table, the Icon widget, codicon mask images and the
 * application icon. These cover font registration, code point coverage and table round trips, then
 * pixel checks on rendered images. The last test asks the X server, through the xprop program, for
 * the icon property of a shown window.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QProcess>
#include <QTest>
#include <set>

#include "AppTest.h"
#include "UI/Icons/AppIcon.h"
#include "UI/Icons/Codicon.h"
#include "UI/Icons/Icon.h"
#include "UI/Icons/IconFont.h"

using namespace drovane;

// QFontInfo reports the family that was actually resolved, so a fallback font fails here.
TEST(IconFont, BundledFontIsRegisteredAsCodicon) {
    ASSERT_TRUE(IconFont::available());
    EXPECT_EQ(QFontInfo(IconFont::font(16)).family(), QStringLiteral("codicon"));
}

// Each code point of the table must be present in the font's character map.
TEST(IconFont, EveryCodiconCodePointIsInTheFont) {
    const QFontMetrics metrics(IconFont::font(16));
    for (Codicon icon : Codicons::allCases()) {
        EXPECT_TRUE(metrics.inFontUcs4(Codicons::rawValue(icon))) << Codicons::name(icon);
    }
}

// Every value must lie in 0xEA60–0xEC17, appear once, and round-trip both by value and by name.
TEST(Codicon, AllCasesKeepDeclarationOrderAndDistinctCodePoints) {
    const auto& all = Codicons::allCases();
    ASSERT_EQ(all.size(), 89u);
    EXPECT_EQ(all.front(), Codicon::account);
    EXPECT_EQ(all.back(), Codicon::warning);
    std::set<uint32_t> points;
    for (Codicon icon : all) {
        const uint32_t point = Codicons::rawValue(icon);
        EXPECT_GE(point, 0xEA60u);
        EXPECT_LE(point, 0xEC17u);
        EXPECT_TRUE(points.insert(point).second) << Codicons::name(icon);
        EXPECT_EQ(Codicons::fromRawValue(point), icon);
        EXPECT_EQ(Codicons::fromName(Codicons::name(icon)), icon);
    }
}

// account is first in declaration order yet sits at 0xEB99, so the order is not by code point.
// 0xEA62 lies inside the range but maps to no case.
TEST(Codicon, FromRawValueTable) {
    const struct {
        uint32_t point;
        std::optional<Codicon> expected;
    } cases[] = {
        {0xEA60, Codicon::add}, {0xEC17, Codicon::game}, {0xEB99, Codicon::account},
        {0xEA62, std::nullopt}, {0xE000, std::nullopt},  {0, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(Codicons::fromRawValue(c.point), c.expected) << std::hex << c.point;
}

TEST(Codicon, NamesAreCaseSensitive) {
    EXPECT_EQ(Codicons::fromName("arrowDown"), Codicon::arrowDown);
    EXPECT_EQ(Codicons::fromName("ArrowDown"), std::nullopt);
    EXPECT_EQ(Codicons::fromName("arrow-down"), std::nullopt);
}

// The code points lie below 0x10000, so this checks that the text holds one scalar and nothing
// more.
TEST(Codicon, CharacterIsOneScalar) {
    const QString text = Codicons::character(Codicon::add);
    const auto scalars = text.toUcs4();
    ASSERT_EQ(scalars.size(), 1);
    EXPECT_EQ(scalars[0], 0xEA60u);
}

TEST(Icon, LaysOutAsExactlyItsSize) {
    Icon icon(Codicon::lock, 13);
    EXPECT_EQ(icon.size(), QSize(13, 13));
    EXPECT_EQ(icon.sizeHint(), QSize(13, 13));
}

TEST(Codicon, ImageIsAMaskWithTheGlyphCentred) {
    const QIcon image = Codicons::image(Codicon::lock, 16);
    EXPECT_TRUE(image.isMask());
    const QImage pixels = image.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(pixels.size(), QSize(16, 16));
    int minX = 16, maxX = -1, minY = 16, maxY = -1;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            if (qAlpha(pixels.pixel(x, y)) < 64) continue;
            minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y), maxY = std::max(maxY, y);
        }
    }
    ASSERT_GE(maxX, 0) << "nothing drawn";
    EXPECT_NEAR((minX + maxX) / 2.0, 7.5, 1.5);
    EXPECT_NEAR((minY + maxY) / 2.0, 7.5, 1.5);
}

// Samples a pixel just inside the left edge: (1, 8) at size 16 and (16, 128) at size 256. Pixels
// with lightness above 240 must exceed a twentieth of the area, which is 204 at size 64.
TEST(AppIcon, ABlueTileWithWhiteBrandGlyphsAtEverySize) {
    const QIcon& icon = AppIcon::icon();
    ASSERT_FALSE(icon.isNull());
    for (int size : {16, 32, 64, 256}) {
        SCOPED_TRACE(size);
        const QImage image = icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(image.size(), QSize(size, size));
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << "rounded corner";
        const QColor edge = image.pixelColor(size / 16, size / 2);
        EXPECT_GT(edge.blue(), edge.red() + 80) << "blue tile";
        int white = 0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) white += image.pixelColor(x, y).lightness() > 240;
        EXPECT_GT(white, size * size / 20) << "white glyphs";
    }
    // Only renders the sheet in both appearances; no check is passed.
    test::renderBothAppearances(QStringLiteral("app-icon"), [] {
        auto* sheet = new QWidget;
        auto* row = new QHBoxLayout(sheet);
        for (int size : {16, 24, 32, 48, 64, 128}) {
            auto* label = new QLabel;
            label->setPixmap(AppIcon::icon().pixmap(size));
            row->addWidget(label, 0, Qt::AlignBottom);
        }
        return sheet;
    });
}

TEST(AppIcon, EveryWindowCarriesIt) {
    // Compares the pictures at 32 pixels, not the QIcon objects.
    EXPECT_EQ(QApplication::windowIcon().pixmap(32).toImage(), AppIcon::icon().pixmap(32).toImage());
    QWidget window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, drovane::test::waitBoundMilliseconds));
    // What a taskbar or window switcher reads from the X server.
    QProcess xprop;
    // Expects xprop's listing of the window's _NET_WM_ICON property to include a 32×32 entry.
    xprop.start(QStringLiteral("xprop"),
                {QStringLiteral("-id"), QString::number(window.winId()), QStringLiteral("_NET_WM_ICON")});
    ASSERT_TRUE(xprop.waitForFinished());
    const QString output = QString::fromLocal8Bit(xprop.readAllStandardOutput());
    EXPECT_TRUE(output.contains(QStringLiteral("Icon (32 x 32)"))) << output.left(200).toStdString();
}
