/*
 * Tests the category look: the palette and icon tables with their fallbacks, the tiles drawn from
 * an icon name and a colour name, the style picker and editor card built from them, and the motion
 * glyphs that animate icons when a pulse changes. Lookups are checked as tables of name and
 * expected result, including names that fall back. The motion tests drive each glyph with a
 * hand-stepped clock and a reduced-motion lookup that the fixture installs and then clears, so
 * later tests read the real setting. The rendering tests paint widgets in both appearances and
 * measure contrast in the pictures. The last test writes desktop settings files and waits for
 * ReducedMotion to follow them.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <set>

#include "AppTest.h"
#include "Motion/IconMotion.h"
#include "Platform/ReducedMotion.h"
#include "Session/CategoryInfo.h"
#include "UI/Buttons/PillButton.h"
#include "UI/Categories/CategoryStyle.h"
#include "UI/Categories/CategoryTile.h"
#include "UI/Look/LookEditorCard.h"
#include "UI/Look/LookTile.h"
#include "UI/Look/StylePicker.h"
#include "UI/Look/StylePickerCard.h"
#include "UI/MotionTile/IconPulse.h"
#include "UI/MotionTile/MotionGlyph.h"
#include "UI/MotionTile/MotionTile.h"
#include "UI/Theme/Theme.h"

using namespace drovane;

namespace {

// The tables give colours as 0–1 components. The checks compare rgba(), so a colour matches only
// when its rounded 8-bit channels agree.
QColor rgb(double r, double g, double b) { return QColor::fromRgbF(float(r), float(g), float(b)); }

// Every pose field is compared within 1e-9, because poses are computed in doubles and exact
// equality would depend on rounding.
void expectPoseNear(const IconPose& actual, const IconPose& expected) {
    EXPECT_NEAR(actual.sx, expected.sx, 1e-9);
    EXPECT_NEAR(actual.sy, expected.sy, 1e-9);
    EXPECT_NEAR(actual.rotation, expected.rotation, 1e-9);
    EXPECT_NEAR(actual.dx, expected.dx, 1e-9);
    EXPECT_NEAR(actual.dy, expected.dy, 1e-9);
    EXPECT_NEAR(actual.opacity, expected.opacity, 1e-9);
}

}  // namespace

// The palette order is fixed: eight names, with index 5 red and index 6 pink. The icons run from
// folder to note, and the set size of 36 would fall if the list held any duplicate.
TEST(CategoryStyle, PaletteAndIconTables) {
    const auto& palette = CategoryStyle::palette();
    const char* names[] = {"blue", "orange", "green", "purple", "teal", "red", "pink", "grey"};
    for (size_t i = 0; i < 8; ++i) EXPECT_EQ(palette[i].name, QString::fromLatin1(names[i]));
    EXPECT_EQ(palette[5].color.rgba(), rgb(0.9, 0.3, 0.3).rgba());
    EXPECT_EQ(palette[6].color.rgba(), rgb(0.92, 0.4, 0.64).rgba());
    const auto& icons = CategoryStyle::icons();
    EXPECT_EQ(icons.front(), Codicon::folder);
    EXPECT_EQ(icons.back(), Codicon::note);
    EXPECT_EQ(std::set<Codicon>(icons.begin(), icons.end()).size(), 36u);
}

// Names outside the table fall back to folder: bare "lock", a drovane.-prefixed name, "warning"
// and the empty name. "Folder" also gives folder, which this table cannot tell apart from the
// fallback.
TEST(CategoryStyle, IconLookupTable) {
    const std::pair<const char*, Codicon> cases[] = {
        {"folder", Codicon::folder},  {"creditCard", Codicon::creditCard},
        {"note", Codicon::note},      {"Folder", Codicon::folder},
        {"lock", Codicon::folder},    {"drovane.favorites", Codicon::folder},
        {"", Codicon::folder},        {"mortarBoard", Codicon::mortarBoard},
        {"warning", Codicon::folder},
    };
    for (const auto& [name, icon] : cases) EXPECT_EQ(CategoryStyle::icon(QString::fromLatin1(name)), icon) << name;
}

// Only the exact "grey" gets grey. "gray", "Blue" and the empty name all get one colour, the
// fallback.
TEST(CategoryStyle, ColourLookupTable) {
    const std::pair<const char*, QColor> cases[] = {
        {"grey", rgb(0.52, 0.54, 0.6)}, {"gray", rgb(0.2, 0.47, 0.96)},  {"Blue", rgb(0.2, 0.47, 0.96)},
        {"", rgb(0.2, 0.47, 0.96)},     {"teal", rgb(0.12, 0.62, 0.68)},
    };
    for (const auto& [name, colour] : cases)
        EXPECT_EQ(CategoryStyle::color(QString::fromLatin1(name)).rgba(), colour.rgba()) << name;
}

// The 49 names are the drovane.-prefixed names at indices 0–12, then the 36 icon names from folder
// at 13 to note at 48: 13 + 36 = 49. The set size would reveal any duplicate.
TEST(CategoryStyle, AllIconNames) {
    const QStringList names = CategoryStyle::allIconNames();
    ASSERT_EQ(names.size(), 49);
    EXPECT_EQ(names[0], QStringLiteral("drovane.overview"));
    EXPECT_EQ(names[12], QStringLiteral("drovane.server"));
    EXPECT_EQ(names[13], QStringLiteral("folder"));
    EXPECT_EQ(names.last(), QStringLiteral("note"));
    EXPECT_EQ(QSet<QString>(names.begin(), names.end()).size(), 49);
}

// A brand glyph is found only for "drovane." followed by a known name in matching case.
// "drovane.Lock", an unknown suffix, the bare "lock" and the bare prefix all give nullopt.
TEST(CategoryStyle, BrandTest) {
    EXPECT_EQ(CategoryStyle::brandGlyph(QStringLiteral("drovane.lock")), DrovaneGlyph::lock);
    EXPECT_EQ(CategoryStyle::brandGlyph(QStringLiteral("drovane.Lock")), std::nullopt);
    EXPECT_EQ(CategoryStyle::brandGlyph(QStringLiteral("drovane.nothing")), std::nullopt);
    EXPECT_EQ(CategoryStyle::brandGlyph(QStringLiteral("lock")), std::nullopt);
    EXPECT_EQ(CategoryStyle::brandGlyph(QStringLiteral("drovane.")), std::nullopt);
}

// Changing only colorName must make the copies unequal, so the colour takes part in equality.
TEST(CategoryInfo, EqualityComparesEveryField) {
    const UUID id = UUID::random();
    const CategoryInfo a{id, QStringLiteral("Work"), QStringLiteral("briefcase"), QStringLiteral("blue")};
    CategoryInfo b = a;
    EXPECT_EQ(a, b);
    b.colorName = QStringLiteral("red");
    EXPECT_NE(a, b);
}

// Glyph size depends on whether the name is a brand name: at 36 it is 27 for a brand glyph and 19
// otherwise, and at 28 it is 21 and 15. An unknown brand name and bare "lock" take the non-brand
// size. The radius at 36 is 10.08, which is 0.28 × 36.
TEST(LookTile, GeometryTable) {
    const struct {
        const char* icon;
        double size;
        int glyph;
    } cases[] = {{"folder", 36, 19},       {"drovane.lock", 36, 27}, {"folder", 28, 15},
                 {"drovane.lock", 28, 21}, {"drovane.nope", 36, 19}, {"lock", 36, 19}};
    for (const auto& c : cases) {
        LookTile tile(QString::fromLatin1(c.icon), QStringLiteral("blue"), c.size);
        EXPECT_EQ(tile.glyphSize(), c.glyph) << c.icon << " " << c.size;
    }
    EXPECT_DOUBLE_EQ(LookTile(QStringLiteral("folder"), QStringLiteral("blue"), 36).cornerRadius(), 10.08);
}

// Fallback looks must paint pixel for pixel like folder in blue, while a real brand glyph must
// differ. A CategoryTile with the same look paints the same image as a LookTile.
TEST(LookTile, FallbacksDrawFolderAndBlue) {
    const QImage folder = test::paintTransparent(new LookTile(QStringLiteral("folder"), QStringLiteral("blue"), 36));
    EXPECT_EQ(test::paintTransparent(new LookTile(QStringLiteral("lock"), QStringLiteral("gray"), 36)), folder);
    EXPECT_EQ(test::paintTransparent(new LookTile(QStringLiteral("drovane.nope"), QStringLiteral("Blue"), 36)), folder);
    EXPECT_NE(test::paintTransparent(new LookTile(QStringLiteral("drovane.lock"), QStringLiteral("blue"), 36)), folder);
    const CategoryInfo category{UUID::random(), QStringLiteral("Home"), QStringLiteral("folder"),
                                QStringLiteral("blue")};
    EXPECT_EQ(test::paintTransparent(new CategoryTile(category, 36)), folder);
}

// The selection indices follow the offered names: teal is swatch 4 and folder is cell 13. A name
// that is not offered ("gray", "warning") gives -1 rather than keeping the old index.
TEST(StylePicker, SelectionShowsOnlyForOfferedNames) {
    StylePicker picker(QStringLiteral("folder"), QStringLiteral("teal"), 8, CategoryStyle::allIconNames());
    EXPECT_EQ(picker.selectedSwatch(), 4);
    EXPECT_EQ(picker.selectedCell(), 13);
    picker.setColorName(QStringLiteral("gray"));
    EXPECT_EQ(picker.selectedSwatch(), -1);
    picker.setIconName(QStringLiteral("warning"));
    EXPECT_EQ(picker.selectedCell(), -1);
}

// At width 268 the swatches span from ringInset to 268 − ringInset. The clicks give one colour
// change (blue to green) and two icon changes (folder to drovane.overview to note). Cell 8 lies
// one row step, 26 + 6 = 32, below cell 0, and neighbouring cells are 28 + 6 = 34 apart.
TEST(StylePicker, ClicksWriteTheChosenNames) {
    StylePicker picker(QStringLiteral("folder"), QStringLiteral("blue"), 8, CategoryStyle::allIconNames());
    picker.resize(268, picker.sizeHint().height());
    picker.show();
    QSignalSpy colours(&picker, &StylePicker::colorNameChanged), icons(&picker, &StylePicker::iconNameChanged);
    // The swatches spread over the whole width.
    EXPECT_DOUBLE_EQ(picker.swatchRect(0).left(), StylePicker::ringInset);
    EXPECT_DOUBLE_EQ(picker.swatchRect(7).right(), 268 - StylePicker::ringInset);
    QTest::mouseClick(&picker, Qt::LeftButton, {}, picker.swatchRect(2).center().toPoint());
    EXPECT_EQ(picker.colorName(), QStringLiteral("green"));
    QTest::mouseClick(&picker, Qt::LeftButton, {}, picker.cellRect(0).center().toPoint());
    EXPECT_EQ(picker.iconName(), QStringLiteral("drovane.overview"));
    QTest::mouseClick(&picker, Qt::LeftButton, {}, picker.cellRect(48).center().toPoint());
    EXPECT_EQ(picker.iconName(), QStringLiteral("note"));
    EXPECT_EQ(colours.count(), 1);
    EXPECT_EQ(icons.count(), 2);
    EXPECT_EQ(picker.cellRect(8).top() - picker.cellRect(0).top(), 26 + 6);
    EXPECT_EQ(picker.cellRect(1).left() - picker.cellRect(0).left(), 28 + 6);
}

// The trim removes spaces, tabs, the no-break space U+00A0 and the ideographic space U+3000 from
// both ends, while a trailing newline stays. A name of only spaces gives a null QString.
TEST(LookEditorCard, TrimsSpacesAndTabsButNotLineBreaks) {
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("  Work\t"), QStringLiteral("Work")},
        {QStringLiteral("\u00A0Home\u3000"), QStringLiteral("Home")},
        {QStringLiteral("   "), QString()},
        {QStringLiteral("Two words"), QStringLiteral("Two words")},
        {QStringLiteral("Line\n"), QStringLiteral("Line\n")},
    };
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(LookEditorCard::trimmedName(input), expected) << input.toStdString();
}

// The confirm callback receives the trimmed name with the picker's current icon and colour. A
// blank start name ("   ") keeps Confirm disabled and makes Return do nothing. The card's name
// field takes focus when shown, even though the other field had focus first.
TEST(LookEditorCard, ConfirmsTheTrimmedNameWithTheCurrentLookAndRefusesABlankOne) {
    std::vector<std::tuple<QString, QString, QString>> confirmed;
    int cancelled = 0;
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* other = new QLineEdit;
    layout->addWidget(other);
    auto* card = new LookEditorCard(
        QStringLiteral("New workspace"), QStringLiteral("Create"), QStringLiteral("Name"),
        [&](const QString& name, const QString& icon, const QString& colour) {
            confirmed.emplace_back(name, icon, colour);
        },
        [&] { ++cancelled; }, QStringLiteral("   "), QStringLiteral("folder"), QStringLiteral("blue"));
    layout->addWidget(card);
    other->setFocus();
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, drovane::test::waitBoundMilliseconds));
    EXPECT_TRUE(card->nameField()->hasFocus()) << "the name field takes focus when shown";
    EXPECT_EQ(card->width(), 300);

    EXPECT_FALSE(card->confirmButton()->isEnabled());
    QTest::keyClick(card->nameField(), Qt::Key_Return);
    EXPECT_TRUE(confirmed.empty());

    // Surrounding spaces still enable Confirm, since the trimmed name is not empty. The picker
    // changes show in the preview before anything is confirmed.
    card->nameField()->setText(QStringLiteral("  Personal "));
    EXPECT_TRUE(card->confirmButton()->isEnabled());
    card->picker()->setColorName(QStringLiteral("teal"));
    card->picker()->setIconName(QStringLiteral("drovane.lock"));
    EXPECT_EQ(card->preview()->iconName(), QStringLiteral("drovane.lock"));
    EXPECT_EQ(card->preview()->colorName(), QStringLiteral("teal"));
    QTest::keyClick(card->nameField(), Qt::Key_Return);
    ASSERT_EQ(confirmed.size(), 1u);
    EXPECT_EQ(confirmed[0],
              std::make_tuple(QStringLiteral("Personal"), QStringLiteral("drovane.lock"), QStringLiteral("teal")));
    // Cancel runs the cancel callback once and confirms nothing.
    QTest::mouseClick(card->cancelButton(), Qt::LeftButton, {}, card->cancelButton()->rect().center());
    EXPECT_EQ(cancelled, 1);
    EXPECT_EQ(confirmed.size(), 1u);
}

// The fixture makes ReducedMotion read `reduced` and gives each glyph a clock that reads `now` in
// seconds, so the tests step time by hand. The pulse starts at 5, and TearDown clears the lookup.
class MotionGlyphTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ReducedMotion::setLookup([this] { return reduced; });
    }
    void TearDown() override { ReducedMotion::setLookup({}); }

    // Each glyph is 24 in size and bound to the fixture's pulse. The pulse is a fixture member and
    // outlives the glyphs held in the test body.
    std::unique_ptr<MotionGlyph> make(const QString& name) {
        auto glyph = std::make_unique<MotionGlyph>(name, 24, &pulse);
        glyph->setClock([this] { return now; });
        return glyph;
    }

    IconPulse pulse{5};
    double now = 100;
    bool reduced = false;
};

// Showing the glyph does not play it, and setting the pulse to its current value 5 does not
// either; only the change to 6 starts a play. The brand lock plays for 0.9 s, so at 0.45 s
// progress is 0.5. Once 0.91 s has passed, frame() ends the play and progress returns to 0.
TEST_F(MotionGlyphTest, PlaysOncePerChangeNeverOnFirstShow) {
    auto glyph = make(QStringLiteral("drovane.lock"));
    glyph->show();
    EXPECT_FALSE(glyph->isPlaying());
    pulse.setValue(5);
    EXPECT_FALSE(glyph->isPlaying());
    pulse.setValue(6);
    EXPECT_TRUE(glyph->isPlaying());
    EXPECT_DOUBLE_EQ(glyph->duration(), 0.9);
    now += 0.45;
    EXPECT_NEAR(glyph->brandProgress(), 0.5, 1e-9);
    now += 0.46;
    glyph->frame();
    EXPECT_FALSE(glyph->isPlaying());
    EXPECT_DOUBLE_EQ(glyph->brandProgress(), 0);
}

// The second bump at 0.5 s sets progress back to 0. At 1.3 s the glyph is still playing, because
// that is only 0.8 s after the restart. At 0.91 s after the restart, past its 0.9 s length, it
// stops.
TEST_F(MotionGlyphTest, ASecondPulseRestartsAndExtendsThePlay) {
    auto glyph = make(QStringLiteral("drovane.lock"));
    pulse.bump();
    now += 0.5;
    pulse.bump();
    EXPECT_DOUBLE_EQ(glyph->brandProgress(), 0);
    now += 0.8;  // 1.3 s after the first pulse
    glyph->frame();
    EXPECT_TRUE(glyph->isPlaying());
    now += 0.11;  // 0.91 s after the second
    glyph->frame();
    EXPECT_FALSE(glyph->isPlaying());
}

// With reduced motion, a bump does not start a play and the pose stays at rest.
TEST_F(MotionGlyphTest, ReducedMotionKeepsItStill) {
    reduced = true;
    auto glyph = make(QStringLiteral("key"));
    pulse.bump();
    EXPECT_FALSE(glyph->isPlaying());
    EXPECT_EQ(glyph->pose(), IconPose::rest);
}

// Three glyphs on one pulse ask the lookup once per change, not once each. Setting the pulse to
// the value it already has asks nothing, and a second bump brings the count to 2.
TEST_F(MotionGlyphTest, OneChangeAsksForReducedMotionOnceForAllItsGlyphs) {
    int asked = 0;
    ReducedMotion::setLookup([this, &asked] {
        ++asked;
        return reduced;
    });
    auto lock = make(QStringLiteral("drovane.lock")), key = make(QStringLiteral("key")),
         heart = make(QStringLiteral("heart"));
    pulse.bump();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(lock->isPlaying() && key->isPlaying() && heart->isPlaying());
    pulse.setValue(pulse.value());
    EXPECT_EQ(asked, 1) << "no change, no question";
    pulse.bump();
    EXPECT_EQ(asked, 2);
}

// "key" plays turnKey for 0.7 s, so 0.35 s is progress 0.5. "drovane.Lock" is not a brand name and
// plays pop; 0.21 s matching pop at 0.3 means 0.7 s as well. At 0.71 s, frame() ends the play at
// rest.
TEST_F(MotionGlyphTest, IconFontNamesTakeTheVaultCoresPoses) {
    auto key = make(QStringLiteral("key"));
    pulse.bump();
    EXPECT_DOUBLE_EQ(key->duration(), 0.7);
    now += 0.35;
    expectPoseNear(key->pose(), IconMotion(IconMotion::turnKey).pose(0.5));
    auto unknown = make(QStringLiteral("drovane.Lock"));
    EXPECT_FALSE(unknown->isBrand());
    pulse.bump();
    now += 0.21;
    expectPoseNear(unknown->pose(), IconMotion(IconMotion::pop).pose(0.3));
    now += 0.5;
    unknown->frame();
    EXPECT_FALSE(unknown->isPlaying());
    EXPECT_EQ(unknown->pose(), IconPose::rest);
}

// At 30 the glyph is 22 for a brand name and 16 otherwise, and the miscased brand name takes 16. A
// resting motion tile must match the look tile of the same look within 2 grey levels at every one
// of its 36 × 36 pixels.
TEST(MotionTile, GlyphSizes) {
    IconPulse pulse;
    EXPECT_EQ(MotionTile(QStringLiteral("drovane.lock"), QStringLiteral("blue"), 30, &pulse).glyphSize(), 22);
    EXPECT_EQ(MotionTile(QStringLiteral("key"), QStringLiteral("blue"), 30, &pulse).glyphSize(), 16);
    EXPECT_EQ(MotionTile(QStringLiteral("drovane.Lock"), QStringLiteral("blue"), 30, &pulse).glyphSize(), 16);
    // At rest a motion tile looks like the look tile of the same look.
    MotionTile motion(QStringLiteral("key"), QStringLiteral("green"), 36, &pulse);
    LookTile still(QStringLiteral("key"), QStringLiteral("green"), 36);
    const QImage a = test::paintTransparent(&motion), b = test::paintTransparent(&still);
    int largest = 0;
    for (int y = 0; y < 36; ++y)
        for (int x = 0; x < 36; ++x) largest = std::max(largest, std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y))));
    EXPECT_LE(largest, 2);
}

namespace {

// `widget`'s rectangle in a rendering of `root` whose content starts at `area`.
QRect shownAt(const QWidget* widget, const QWidget* root, const QRect& area) {
    // Maps the widget's origin into the root's coordinates, then shifts it by the place where the
    // root's content starts in the picture.
    return QRect(widget->mapTo(root, QPoint(0, 0)) + area.topLeft(), widget->size());
}

}  // namespace

// The first sheet takes every fourth of the 49 names (indices 0, 4, …, 48), which gives 13 tiles.
// Tile k gets palette colour k mod 8, since i/4 equals k.
TEST(LookRenderings, TilesPickerAndEditor) {
    test::renderBothAppearances(
        QStringLiteral("look-tiles"),
        [] {
            auto* sheet = new QWidget;
            auto* row = new QHBoxLayout(sheet);
            int i = 0;
            for (const QString& name : CategoryStyle::allIconNames()) {
                if (i % 4 == 0)
                    row->addWidget(new LookTile(name, CategoryStyle::palette()[size_t(i / 4 % 8)].name, 28));
                ++i;
            }
            return sheet;
        },
        [](QWidget* sheet, const QImage& picture, const QRect& area, bool) {
            for (LookTile* tile : sheet->findChildren<LookTile*>()) {
                SCOPED_TRACE(tile->iconName().toStdString());
                EXPECT_EQ(tile->size(), QSize(28, 28));
                const QRect square = shownAt(tile, sheet, area);
                // The fill colour is sampled just inside each tile's left edge at mid height. The
                // inset square must contain a glyph that contrasts with that fill by more than 2.
                const QColor colour = picture.pixelColor(square.left() + 1, square.center().y());
                EXPECT_GT(test::strongestContrast(picture, square.adjusted(5, 5, -5, -5), colour), 2) << "white glyph";
            }
        });
    test::renderBothAppearances(
        QStringLiteral("style-picker-card"),
        [] { return new StylePickerCard(QStringLiteral("folder"), QStringLiteral("teal")); },
        [](QWidget* content, const QImage& picture, const QRect& area, bool) {
            auto* card = static_cast<StylePickerCard*>(content);
            StylePicker* picker = card->picker();
            EXPECT_EQ(card->QWidget::width(), 300);
            const QRect shown = shownAt(picker, card, area);
            // Every cell shows its glyph, and the grid fits inside the picker.
            for (int i = 0; i < picker->names().size(); ++i) {
                const QRect cell = picker->cellRect(i).toAlignedRect();
                EXPECT_LE(cell.right(), picker->width()) << i;
                EXPECT_GT(test::strongestContrast(picture, cell.translated(shown.topLeft()), Theme::canvas()), 2.5)
                    << i;
            }
            // The ring around the current colour, and none around the others.
            const auto ringAt = [&](int swatch) {
                const QRectF s = picker->swatchRect(swatch);
                return picture.pixelColor(QPoint(int(s.center().x()), int(s.top()) - 2) + shown.topLeft());
            };
            EXPECT_GT(test::contrastRatio(ringAt(4), Theme::canvas()), 3);
            EXPECT_EQ(ringAt(3), Theme::canvas());
        });
    test::renderBothAppearances(
        QStringLiteral("look-editor-card"),
        [] {
            return new LookEditorCard(QStringLiteral("Edit category"), QStringLiteral("Save"), QStringLiteral("Name"),
                                      nullptr, nullptr, QStringLiteral("Personal"), QStringLiteral("drovane.shield"),
                                      QStringLiteral("purple"));
        },
        [](QWidget* content, const QImage& picture, const QRect& area, bool) {
            auto* card = static_cast<LookEditorCard*>(content);
            test::expectEveryLabelShowsItsText(card);
            EXPECT_EQ(card->width(), 300);
            // The name shows whole in its field.
            QLineEdit* field = card->nameField();
            // The field must be at least the text's advance plus 8 wide, so "Personal" is not
            // clipped. Its area must also contrast with the canvas by more than 4.5.
            EXPECT_GE(field->width(), QFontMetrics(field->font()).horizontalAdvance(field->text()) + 8);
            EXPECT_GT(test::strongestContrast(picture, shownAt(field, card, area), Theme::canvas()), 4.5);
            // Both buttons lie inside the card, side by side at its trailing edge.
            const QRect cancel = card->cancelButton()->geometry(), confirm = card->confirmButton()->geometry();
            // Cancel ends before Confirm begins, and Confirm ends at least 16 pixels inside the
            // card's right edge.
            EXPECT_LT(cancel.right(), confirm.left());
            EXPECT_LE(confirm.right(), card->width() - 16);
        });
}

// With the real clock and no manual frame() calls, the glyph's own frame timer must end the
// heart's play within 3 s. The lookup is forced off first and cleared afterwards.
TEST(MotionGlyph, FrameTimerEndsAPlayOnTheRealClock) {
    ReducedMotion::setLookup([] { return false; });
    IconPulse pulse;
    MotionGlyph glyph(QStringLiteral("heart"), 24, &pulse);
    glyph.show();
    pulse.bump();
    EXPECT_TRUE(glyph.isPlaying());
    EXPECT_TRUE(test::waitUntil([&] { return !glyph.isPlaying(); }, 3000));
    EXPECT_EQ(glyph.pose(), IconPose::rest);
    ReducedMotion::setLookup({});
}

TEST(ReducedMotion, ReadsTheDesktopSettingsFiles) {
    ReducedMotion::setLookup({});
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    ASSERT_FALSE(config.isEmpty());
    // Each write creates the parent folders and truncates the file. The QFile closes when the
    // lambda returns, so the text is on disk before the polling starts.
    const auto write = [&](const QString& relative, const QByteArray& text) {
        const QString path = config + QLatin1Char('/') + relative;
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    };
    // Read off the main thread: each answer comes a moment later, and the main thread waits for nothing meanwhile.
    const auto follows = [](bool reduced) {
        // Polls for up to 60 s until a value is known and equals the expected one, since each
        // answer arrives later from another thread.
        return test::waitUntil([&] { return ReducedMotion::isKnown() && ReducedMotion::isEnabled() == reduced; },
                               60000);
    };
    EXPECT_TRUE(follows(false)) << "nothing said";
    write(QStringLiteral("kdeglobals"), "[KDE]\nAnimationDurationFactor=0\n");
    EXPECT_TRUE(follows(true));
    write(QStringLiteral("kdeglobals"), "[KDE]\nAnimationDurationFactor=0.5\n");
    EXPECT_TRUE(follows(false));
    write(QStringLiteral("gtk-3.0/settings.ini"), "[Settings]\ngtk-enable-animations=false\n");
    EXPECT_TRUE(follows(true));
    write(QStringLiteral("gtk-3.0/settings.ini"), "[Settings]\ngtk-enable-animations = true\n");
    EXPECT_TRUE(follows(false));
}
