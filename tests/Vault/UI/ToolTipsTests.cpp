// Tooltips a sentence wide: what fitting makes of a text, and a widget's own long tooltip as the desktop's tooltip
// shows it.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QLabel>
#include <QToolTip>

#include "AppTest.h"
#include "UI/Tips/ToolTips.h"
#include "WaitUntil.h"

using namespace drovane;

namespace {

// Checks ToolTips in two ways. First, as plain functions: fitted either returns a text unchanged
// or lays it out, and plainText recovers the original from either form. Second, on a live widget:
// a ToolTip help event makes the desktop tooltip show the text no wider than ToolTips::widest plus
// a small margin. The sentence below is expected to wrap onto a second line.
const QString sentence = QStringLiteral(
    "Copy a screenshot of the QR code to the clipboard (Shift+Ctrl+Print), then click here to read it into the key");

TEST(ToolTips, FittingKeepsAShortPlainTextAndLaysOutTheRest) {
    const struct {
        const char* name;
        QString text;
        bool kept;
    } cases[] = {
        {"a short text", QStringLiteral("Copy password"), true},
        {"empty", QString(), true},
        {"a sentence longer than the width", sentence, false},
        {"an address without breaks",
         QStringLiteral("firstname.middlename.lastname.with-a-very-long-suffix@subdivision.example-company.co.uk"),
         false},
        {"two lines", QStringLiteral("first\nsecond"), false},
        {"a value that looks like markup", QStringLiteral("<b>bold</b> & \"quoted\""), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString fit = ToolTips::fitted(c.text);
        // A case counts as kept exactly when fitting returns it unchanged: the empty text and a
        // short single line are kept, while a newline, markup characters or an unbroken over-wide
        // string each come back changed.
        EXPECT_EQ(fit == c.text, c.kept);
        // plainText must undo fitting, and fitting an already fitted result must return it as it
        // is.
        EXPECT_EQ(ToolTips::plainText(fit), c.text);
        EXPECT_EQ(ToolTips::fitted(fit), fit) << "fitting twice changes it";
    }
}

TEST(ToolTips, AWidgetsLongTooltipShowsAsWideAsASentenceAndAMarkupLookingOneAsWritten) {
    QWidget widget;
    widget.resize(200, 100);
    widget.show();
    for (const QString& text : {sentence, QStringLiteral("<b>bold</b>")}) {
        SCOPED_TRACE(text.toStdString());
        widget.setToolTip(text);
        QHelpEvent help(QEvent::ToolTip, QPoint(10, 10), widget.mapToGlobal(QPoint(10, 10)));
        QApplication::sendEvent(&widget, &help);
        ASSERT_TRUE(test::waitUntil([] { return test::shownToolTip() != nullptr; }));
        const QLabel* tip = test::shownToolTip();
        const double natural = QFontMetricsF(tip->font()).horizontalAdvance(text);
        // The width is at least the text's natural width, capped at widest, and at most 20 pixels
        // beyond widest.
        EXPECT_GE(tip->width(), std::min<double>(natural, ToolTips::widest));
        EXPECT_LE(tip->width(), ToolTips::widest + 20);
        // Two lines are expected once the natural width exceeds widest, else one; the 12 pixels
        // above that many line spacings bound the padding.
        const int lines = natural > ToolTips::widest ? 2 : 1;
        EXPECT_LE(tip->height(), lines * QFontMetrics(tip->font()).lineSpacing() + 12);
        EXPECT_EQ(ToolTips::plainText(QToolTip::text()), text) << "shown as markup";
        // Waiting until no tooltip shows lets shownToolTip find the next text's tooltip afresh
        // rather than this one.
        QToolTip::hideText();
        ASSERT_TRUE(test::waitUntil([] { return test::shownToolTip() == nullptr; }));
    }
}

}  // namespace
