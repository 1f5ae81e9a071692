#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QEnterEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QProxyStyle>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QWindow>
#include <map>

#include "AppTest.h"
#include "DesktopPalettes.h"
#include "Main/ItemListModel.h"
#include "Main/UnreadableItemText.h"
#include "Platform/Appearance.h"
#include "Platform/ScreenCapturePolicy.h"
#include "Session/FieldLabel.h"
#include "UI/Buttons/PillButton.h"
#include "UI/Categories/CategoryStyle.h"
#include "UI/Main/ItemRowDelegate.h"
#include "UI/Main/MenuRow.h"
#include "UI/Main/SelectionMark.h"
#include "UI/Main/SidebarFooter.h"
#include "UI/Main/TypeCard.h"
#include "UI/QuickAccess/QuickAccessPanel.h"
#include "UI/QuickAccess/QuickAccessRow.h"
#include "UI/ReadableTexts.h"
#include "UI/Settings/SettingsNote.h"
#include "UI/Settings/SettingsSwitch.h"
#include "UI/Settings/StatusLine.h"
#include "UI/Theme/Card.h"
#include "UI/Theme/DotMatrix.h"
#include "UI/Theme/HoverHighlight.h"
#include "UI/Theme/IconTile.h"
#include "UI/Theme/LevelAnimation.h"
#include "UI/Theme/ReadableMenus.h"
#include "UI/Theme/SectionLabel.h"
#include "UI/Theme/Theme.h"
#include "UI/Tips/Confirmation.h"
#include "UI/Tips/InfoTip.h"

using namespace drovane;
using test::sendEnter;
using test::sendLeave;

namespace {

QColor rgb(double r, double g, double b) { return QColor::fromRgbF(float(r), float(g), float(b)); }

}  // namespace

TEST(Theme, LabelTable) {
    const std::pair<const char*, const char*> cases[] = {
        {"password", "Password"},
        {"apiKey", "API key"},
        {"totpSeed", "Authenticator key"},
        {"connectionString", "Connection string"},
        {"privateKey", "Private key"},
        {"publicKey", "Public key"},
        {"url", "Url"},
        {"notes", "Notes"},
        {"passphrase", "Passphrase"},
        {"apikey", "Apikey"},
        {"", ""},
        {"ßeta", "SSeta"},
        {"éclair", "Éclair"},
        {"Password", "Password"},
    };
    for (const auto& [key, label] : cases) {
        EXPECT_EQ(Theme::label(QString::fromUtf8(key)), QString::fromUtf8(label)) << key;
    }
}

// A label inside a sentence ("Copy password", "Copy API key"): its first letter in lower case, an abbreviation kept.
TEST(Theme, LabelsInASentenceTable) {
    const std::pair<const char*, const char*> cases[] = {
        {"Password", "password"},
        {"API key", "API key"},
        {"Private key", "private key"},
        {"Url", "url"},
        {"Authenticator key", "authenticator key"},
        {"Éclair", "éclair"},
        {"", ""},
        {"A", "a"},
    };
    for (const auto& [label, inSentence] : cases) {
        EXPECT_EQ(FieldLabel::inSentence(QString::fromUtf8(label)), QString::fromUtf8(inSentence)) << label;
    }
}

TEST(Theme, AccentTable) {
    const struct {
        ItemType type;
        QColor colour;
    } cases[] = {
        {ItemType::login, rgb(0.2, 0.47, 0.96)},        {ItemType::apiKey, rgb(0.96, 0.56, 0.14)},
        {ItemType::dbCredential, rgb(0.2, 0.68, 0.38)}, {ItemType::webhook, rgb(0.58, 0.38, 0.9)},
        {ItemType::secureNote, rgb(0.52, 0.54, 0.6)},   {ItemType::sshKey, rgb(0.12, 0.62, 0.68)},
        {ItemType::category, rgb(0.52, 0.54, 0.6)},
    };
    for (const auto& c : cases) {
        const QColor accent = Theme::accent(c.type);
        EXPECT_EQ(accent.rgba(), c.colour.rgba()) << c.type.rawValue();
        EXPECT_EQ(accent.alphaF(), 1.0f);
    }
    EXPECT_EQ(Theme::accent(ItemType::category), Theme::accent(ItemType::secureNote));
}

TEST(Theme, MixTable) {
    const struct {
        QColor from, to;
        double fraction;
        QRgba64 expected;
    } cases[] = {
        {QColor(10, 20, 30, 40), QColor(200, 100, 50, 250), 0, QColor(10, 20, 30, 40).rgba64()},
        {QColor(10, 20, 30, 40), QColor(200, 100, 50, 250), 1, QColor(200, 100, 50, 250).rgba64()},
        {QColor(0, 0, 0), QColor(255, 255, 255), 0.5, QRgba64::fromRgba64(32768, 32768, 32768, 65535)},
        {QColor(0, 0, 0, 0), QColor(255, 0, 0), 0.25, QRgba64::fromRgba64(16384, 0, 0, 16384)},
        // The difference is taken in single precision (in double precision the result would be 8353).
        {QColor(22, 22, 22), QColor(57, 57, 57), 0.3, QRgba64::fromRgba64(8352, 8352, 8352, 65535)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Theme::mix(c.from, c.to, c.fraction).rgba64(), c.expected) << c.fraction;
    }
}

TEST(Theme, FontSizes) {
    EXPECT_EQ(Theme::hero().pixelSize(), 28);
    EXPECT_EQ(Theme::title().pixelSize(), 20);
    EXPECT_EQ(Theme::title().weight(), QFont::DemiBold);
    EXPECT_EQ(Theme::headline().pixelSize(), 13);
    EXPECT_EQ(Theme::body().pixelSize(), 13);
    EXPECT_EQ(Theme::caption().pixelSize(), 11);
    EXPECT_EQ(Theme::label().weight(), QFont::Medium);
}

TEST(Theme, AppearanceFollowsThePaletteAndReportsChanges) {
    QSignalSpy spy(&Appearance::shared(), &Appearance::changed);
    test::useAppearance(true);
    EXPECT_TRUE(Appearance::shared().isDark());
    EXPECT_GT(Theme::primary().lightnessF(), 0.5);
    test::useAppearance(false);
    EXPECT_FALSE(Appearance::shared().isDark());
    EXPECT_LT(Theme::primary().lightnessF(), 0.5);
    ASSERT_GE(spy.count(), 2);
    EXPECT_FALSE(spy.last().at(0).toBool());
}

// Labels of the program's widgets coloured through Theme::setTextColor take the new appearance's colour when the
// appearance changes under them, in both directions, without being made again.
TEST(Theme, TextColoursFollowASwitchOfAppearance) {
    struct Case {
        const char* name;
        std::function<std::pair<QWidget*, QLabel*>()> make;  // the widget and its label coloured through the helper
        std::function<QColor()> expected;
    };
    const auto labelWithText = [](QWidget* widget, const QString& text) {
        for (QLabel* label : widget->findChildren<QLabel*>())
            if (label->text() == text) return label;
        return static_cast<QLabel*>(nullptr);
    };
    const Case cases[] = {
        {"settings note",
         [] {
             QLabel* note = SettingsNote::make(QStringLiteral("Locks the vault after a while."));
             return std::pair<QWidget*, QLabel*>(note, note);
         },
         &Theme::secondary},
        {"type card's unit",
         [&] {
             auto* card = new TypeCard(ItemType::login, 3, std::vector<int>(16, 0), [] {});
             return std::pair<QWidget*, QLabel*>(card, labelWithText(card, card->unitText()));
         },
         &Theme::secondary},
        {"settings status line",
         [] {
             auto* line = new StatusLine;
             line->setStatus(Codicon::warning, QStringLiteral("The shortcut is taken."), &Theme::orange);
             return std::pair<QWidget*, QLabel*>(line, line->textLabel());
         },
         &Theme::orange},
    };
    auto* holder = new QWidget;
    auto* column = new QVBoxLayout(holder);
    std::vector<std::pair<const Case*, QLabel*>> labels;
    for (const Case& c : cases) {
        const auto [widget, label] = c.make();
        ASSERT_TRUE(label) << c.name;
        column->addWidget(widget);
        labels.emplace_back(&c, label);
    }
    std::unique_ptr<QWidget> window(holder);
    window->setAutoFillBackground(true);
    for (bool dark : {true, false}) {
        test::useAppearance(dark);
        // The change reaches the widgets through the event loop.
        test::waitUntil(
            [&] {
                return std::all_of(labels.begin(), labels.end(), [](const auto& entry) {
                    return entry.second->palette().color(QPalette::WindowText) == entry.first->expected();
                });
            },
            2000);
        for (const auto& [c, label] : labels) {
            EXPECT_EQ(label->palette().color(QPalette::WindowText).rgba(), c->expected().rgba())
                << c->name << " kept the colour of the " << (dark ? "light" : "dark") << " appearance";
        }
        const QImage picture = test::render(
            window.get(), QStringLiteral("text-colours-after-switching-to-%1").arg(dark ? "dark" : "light"));
        EXPECT_TRUE(test::showsSomething(picture));
    }
}

// A label coloured a second time keeps to the second colour through a switch, however often it is coloured.
TEST(Theme, ALaterTextColourReplacesTheEarlierOne) {
    QLabel label(QStringLiteral("Saved"));
    Theme::setTextColor(&label, &Theme::secondary);
    Theme::setTextColor(&label, &Theme::red);
    for (bool dark : {true, false}) {
        test::useAppearance(dark);
        test::waitUntil([&] { return label.palette().color(QPalette::WindowText) == Theme::red(); }, 2000);
        EXPECT_EQ(label.palette().color(QPalette::WindowText).rgba(), Theme::red().rgba()) << dark;
    }
    EXPECT_EQ(label.children().size(), 1) << "each colouring left something behind on the label";
}

// `color` (possibly translucent) painted over the opaque `background`.
QColor paintedOver(const QColor& color, const QColor& background) {
    const double a = color.alphaF();
    const auto channel = [a](double ink, double under) { return ink * a + under * (1 - a); };
    return rgb(channel(color.redF(), background.redF()), channel(color.greenF(), background.greenF()),
               channel(color.blueF(), background.blueF()));
}

// Every text colour of the theme reads at 4.5:1 or more on the surfaces text sits on, in both appearances, and the
// primary, secondary and tertiary texts still step down in that order.
TEST(Theme, TextColoursReadOnEverySurfaceInBothAppearances) {
    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        test::useAppearance(dark);
        const std::pair<const char*, QColor> surfaces[] = {
            {"canvas", Theme::canvas()},
            {"card", Theme::card()},
            {"hovered row", paintedOver(Theme::hover(), Theme::card())},
        };
        const std::pair<const char*, QColor> texts[] = {
            {"primary", Theme::primary()}, {"secondary", Theme::secondary()}, {"tertiary", Theme::tertiary()},
            {"red", Theme::red()},         {"orange", Theme::orange()},       {"green", Theme::green()},
        };
        for (const auto& [surfaceName, surface] : surfaces) {
            std::map<std::string, double> ratio;
            for (const auto& [textName, text] : texts) {
                ratio[textName] = test::contrastRatio(paintedOver(text, surface), surface);
                EXPECT_GE(ratio[textName], 4.5) << textName << " text on the " << surfaceName;
            }
            EXPECT_GT(ratio["primary"], 1.25 * ratio["secondary"]) << surfaceName;
            EXPECT_GT(ratio["secondary"], 1.25 * ratio["tertiary"]) << surfaceName;
        }
    }
    test::useAppearance(false);
}

// White text on a solid red (a destructive button) reads at 4.5:1 or more in both appearances.
TEST(Theme, WhiteReadsOnTheRedFillInBothAppearances) {
    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        test::useAppearance(dark);
        EXPECT_GE(test::contrastRatio(Theme::white(), Theme::redFill()), 4.5);
    }
    test::useAppearance(false);
}

// The fill behind a painted control and the strongest contrast of its ink in `area`: the fill is read at `fillAt`,
// a point of it no text covers.
struct InkOnFill {
    QColor fill;
    double ink;
};
InkOnFill inkOnFill(const QImage& picture, QPoint fillAt, const QRect& area) {
    const QColor fill = picture.pixelColor(fillAt);
    return {fill, test::strongestContrast(picture, area, fill)};
}

// The selected list row, as the list paints it: its title, second line and time read at 4.5:1 or more on its fill in
// both appearances, under the test's highlight colours and under a light one a desktop may choose.
TEST(Theme, TheSelectedListRowReadsOnItsFill) {
    const ItemOverview item(UUID::random(), ItemType::login, "Mail", std::string("ada@example.com"),
                            {"https://mail.example.com"}, {}, {}, std::nullopt, false, now() - 7200, now() - 7200);
    ItemListModel model;
    model.setItems({item});
    ItemRowDelegate delegate(nullptr, [] { return now(); });
    for (bool dark : {false, true}) {
        for (const QColor highlight : {QColor(), QColor(61, 174, 233)}) {
            SCOPED_TRACE(testing::Message() << (dark ? "dark" : "light") << " highlight "
                                            << (highlight.isValid() ? highlight.name().toStdString() : "of the test"));
            test::useAppearance(dark);
            if (highlight.isValid()) {
                QPalette palette = QApplication::palette();
                palette.setColor(QPalette::Highlight, highlight);
                QApplication::setPalette(palette);
            }
            QImage picture(320, ItemRowDelegate::rowHeight(), QImage::Format_ARGB32);
            picture.fill(Theme::card());
            QStyleOptionViewItem option;
            option.rect = picture.rect();
            option.state = QStyle::State_Enabled | QStyle::State_Selected;
            {
                QPainter painter(&picture);
                delegate.paint(&painter, option, model.index(0));
            }
            const ItemRowDelegate::Layout parts = delegate.layout(option.rect, item);
            const QPoint fillAt(3, option.rect.center().y());
            for (const auto& [what, area] : {std::pair{"title", parts.title}, std::pair{"second line", parts.subtitle},
                                             std::pair{"time", parts.time}}) {
                EXPECT_GE(inkOnFill(picture, fillAt, area).ink, 4.5) << what;
            }
            picture.save(test::renderingsFolder() + QStringLiteral("/selected-row-%1%2.png")
                                                        .arg(dark ? "dark" : "light")
                                                        .arg(highlight.isValid() ? "-light-highlight" : ""));
        }
    }
    test::useAppearance(false);
}

// The palettes the theme meets: the tests' light and dark ones, each with the light highlight a desktop may choose,
// Breeze and Breeze Dark, the pale yellow highlight in both appearances, high contrast, a red highlight on a dark
// palette, and the style's own, which the program takes
// on a desktop that offers none.
struct PaletteCase {
    std::string name;
    std::function<void()> apply;
};
std::vector<PaletteCase> palettesMet() {
    const auto withHighlight = [](bool dark, QColor highlight) {
        test::useAppearance(dark);
        QPalette palette = QApplication::palette();
        palette.setColor(QPalette::Highlight, highlight);
        QApplication::setPalette(palette);
    };
    return {
        {"light", [] { test::useAppearance(false); }},
        {"dark", [] { test::useAppearance(true); }},
        {"light, light highlight", [=] { withHighlight(false, QColor(61, 174, 233)); }},
        {"dark, light highlight", [=] { withHighlight(true, QColor(61, 174, 233)); }},
        {"the style's own", [] { QApplication::setPalette(QApplication::style()->standardPalette()); }},
        {"Breeze", [] { test::useBreeze(false); }},
        {"Breeze Dark", [] { test::useBreeze(true); }},
        {"light, pale yellow highlight", [] { test::usePaleHighlight(false); }},
        {"dark, pale yellow highlight", [] { test::usePaleHighlight(true); }},
        {"high contrast", [] { test::useHighContrast(); }},
        {"dark, red highlight", [] { test::useRedHighlightDark(); }},
    };
}

// Every text colour the program paints, on every surface it paints it on, as the painting code declares them, reads
// at 4.5:1 or more: a pair added or changed there cannot fall below unseen.
TEST(Theme, EveryTextReadsOnWhatItIsDrawnOnInEveryAppearance) {
    for (const PaletteCase& palette : palettesMet()) {
        SCOPED_TRACE(palette.name);
        palette.apply();
        const std::vector<ReadableTexts::Pair> pairs = ReadableTexts::all();
        ASSERT_GT(pairs.size(), 100u);
        for (const ReadableTexts::Pair& pair : pairs) {
            ASSERT_EQ(pair.surface.alpha(), 255) << pair.where.toStdString();
            const double ratio = test::contrastRatio(paintedOver(pair.ink, pair.surface), pair.surface);
            EXPECT_GE(ratio, pair.least) << pair.where.toStdString() << ": "
                                         << pair.ink.name(QColor::HexArgb).toStdString() << " on "
                                         << pair.surface.name().toStdString();
        }
    }
    test::useAppearance(false);
}

// The marks that tell a control's state or focus (a ring, a switch's track on and off, the knob on the track, the
// fill of a selected row or a menu's chosen row, the mark of the menu's selected row, the sync dot in each of its
// states) stand at 3:1 or more against what is around them, whatever accent
// the desktop brings, a pale yellow and a red among them; the text colours keep a step between them there.
TEST(Theme, MarksStandOutAndTextsStepDownUnderEveryPalette) {
    for (const PaletteCase& palette : palettesMet()) {
        SCOPED_TRACE(palette.name);
        palette.apply();
        for (const QColor& surface : Theme::textSurfaces()) {
            SCOPED_TRACE(surface.name().toStdString());
            for (const auto& [what, mark] : {std::pair{"the accent", Theme::accentColor()},
                                             std::pair{"a switch that is on", SettingsSwitch::onFill()},
                                             std::pair{"a switch that is off", SettingsSwitch::offFill()}}) {
                EXPECT_GE(test::contrastRatio(paintedOver(mark, surface), surface), 3) << what;
            }
            const double primary = test::contrastRatio(paintedOver(Theme::primary(), surface), surface);
            const double secondary = test::contrastRatio(paintedOver(Theme::secondary(), surface), surface);
            const double tertiary = test::contrastRatio(paintedOver(Theme::tertiary(), surface), surface);
            EXPECT_GE(tertiary, 4.5);
            EXPECT_GT(secondary, 1.2 * tertiary);
            EXPECT_GT(primary, secondary);
        }
        for (const bool on : {true, false}) {
            const QColor track = paintedOver(on ? SettingsSwitch::onFill() : SettingsSwitch::offFill(), Theme::card());
            EXPECT_GE(test::contrastRatio(SettingsSwitch::knobFill(on), track), 3) << "the knob, " << on;
        }
        for (const QColor& surface : {Theme::canvas(), Theme::card()})
            EXPECT_GE(test::contrastRatio(Theme::accentFill(), surface), 3)
                << "the selection's fill on " << surface.name().toStdString();
        for (const ItemType type : ItemType::allCases())
            EXPECT_GE(test::contrastRatio(QuickAccessRow::selectedFill(type), QuickAccessPanel::surfaceFill()), 3)
                << "quick access's selected " << type.displayName();
        const QColor menuMark = SelectionMark::colour(MenuRow::selectedFill());
        for (const QColor& surface : SelectionMark::surfacesUnder(MenuRow::selectedFill()))
            EXPECT_GE(test::contrastRatio(menuMark, surface), 3)
                << "the menu's selection mark on " << surface.name().toStdString();
        using Dot = SidebarFooterTexts::SyncDot;
        for (const Dot dot : {Dot::fadedGray, Dot::green, Dot::blue, Dot::red})
            EXPECT_GE(test::contrastRatio(SidebarFooter::dotColor(dot), Theme::canvas()), 3)
                << "the sync dot " << int(dot);
    }
    test::useAppearance(false);
}

// The glyph of every tile the program paints stands at 3:1 or more against the lightest part of its tile under every
// palette: the item list's rows of every kind and of every way an item's file cannot be read, as painted, and the tile
// of every colour a category's look may take.
TEST(Theme, EveryTilesGlyphStandsOutOnItsTileUnderEveryPalette) {
    std::vector<ItemOverview> items;
    for (const ItemType type : ItemType::allCases())
        if (type != ItemType::category)
            items.emplace_back(UUID::random(), type, type.displayName(), std::nullopt, std::vector<std::string>{},
                               std::vector<std::string>{}, std::vector<std::string>{}, std::nullopt, false, now() - 60,
                               now() - 60);
    std::vector<const ItemOverview*> rows;
    for (const ItemOverview& item : items) rows.push_back(&item);
    using Kind = ItemFileProblem::Kind;
    const std::vector<UnreadableItem> unreadable = {{UUID::random(), {Kind::damaged}},
                                                    {UUID::random(), {Kind::missing}},
                                                    {UUID::random(), {Kind::notReadable, EACCES}},
                                                    {UUID::random(), {Kind::olderCopy}}};
    ItemListModel model;
    model.setRows(items, rows, unreadable);
    ItemRowDelegate delegate(nullptr, [] { return now(); });
    for (const PaletteCase& palette : palettesMet()) {
        SCOPED_TRACE(palette.name);
        palette.apply();
        for (int row = 0; row < model.rowCount(); ++row) {
            const std::optional<UnreadableItem> broken = model.unreadableItem(row);
            SCOPED_TRACE(broken ? UnreadableItemText::problem(broken->problem).toStdString()
                                : model.itemAt(row)->title);
            QImage picture(360, ItemRowDelegate::rowHeight(), QImage::Format_ARGB32);
            picture.fill(Theme::card());
            QStyleOptionViewItem option;
            option.rect = picture.rect();
            option.state = QStyle::State_Enabled;
            {
                QPainter painter(&picture);
                delegate.paint(&painter, option, model.index(row));
            }
            const QRect tile = broken ? delegate.unreadableLayout(option.rect, *broken).tile
                                      : delegate.layout(option.rect, *model.itemAt(row)).tile;
            // The top of the tile, above its glyph, is the lightest of its gradient.
            const QColor top = picture.pixelColor(tile.center().x(), tile.top() + 2);
            EXPECT_GE(test::strongestContrast(picture, tile.adjusted(6, 6, -6, -6), top), 3)
                << "on " << top.name().toStdString();
        }
        for (const QString& name : CategoryStyle::paletteNames())
            EXPECT_GE(test::contrastRatio(Theme::white(), Theme::tileTop(CategoryStyle::color(name))), 3)
                << "a look of " << name.toStdString();
    }
    test::useAppearance(false);
}

// A change of the desktop's theme while the program runs gives the theme's colours back their place (the roles the
// program set would otherwise hide a new accent), and the program's fill is made again from the theme's accent; a
// palette the program itself set (here the test's) stays as it was.
TEST(Theme, AChangeOfTheDesktopsThemeIsFollowed) {
    QWidget window;
    window.show();
    const auto themeChanges = [&] {
        QEvent changed(QEvent::ThemeChange);
        QApplication::sendEvent(window.windowHandle(), &changed);
    };
    test::usePaleHighlight(false);
    themeChanges();
    EXPECT_EQ(Theme::desktopAccent(), test::paleHighlight) << "the test's own palette";

    // The desktop's own palette (no colour set by the program or a test): after a change of the theme its highlight
    // is the accent, filled afresh.
    QPalette themes = QApplication::palette();
    themes.setResolveMask(0);
    QApplication::setPalette(themes);
    themeChanges();
    EXPECT_NE(Theme::desktopAccent(), test::paleHighlight);
    EXPECT_EQ(QApplication::palette().color(QPalette::Highlight), Theme::accentSolid(Theme::desktopAccent()).fill);
    EXPECT_EQ(QApplication::palette().color(QPalette::PlaceholderText), Theme::tertiary());
    window.hide();
    test::useAppearance(false);
}

// Whatever palette the desktop brings, selected text is white on the accent deepened into a fill (as a menu's chosen
// row), in active and inactive windows, and placeholders take the tertiary text colour; the desktop's highlight stays
// the accent of rings and switches, and a later palette of the desktop is answered at once.
TEST(Theme, TheApplicationPaletteSelectsAndPromptsInColoursThatRead) {
    for (const PaletteCase& palette : palettesMet()) {
        SCOPED_TRACE(palette.name);
        palette.apply();
        const QPalette applied = QApplication::palette();
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
            EXPECT_EQ(applied.color(group, QPalette::Highlight), Theme::accentFill());
            EXPECT_EQ(applied.color(group, QPalette::HighlightedText), Theme::accentSolid().text);
            EXPECT_EQ(applied.color(group, QPalette::PlaceholderText), Theme::tertiary());
        }
        EXPECT_EQ(Theme::accentFill(), ReadableMenus::highlight()) << "the menus' chosen row and selected text alike";
    }
    test::useAppearance(false);
    EXPECT_EQ(Theme::desktopAccent(), QColor(0, 122, 255)) << "the desktop's highlight of the tests' light palette";
    EXPECT_NE(QApplication::palette().color(QPalette::Highlight), Theme::desktopAccent());

    QPalette desktop = QApplication::palette();
    desktop.setColor(QPalette::Highlight, QColor(61, 174, 233));
    QApplication::setPalette(desktop);
    EXPECT_EQ(Theme::desktopAccent(), QColor(61, 174, 233));
    EXPECT_EQ(QApplication::palette().color(QPalette::Highlight), Theme::accentSolid(QColor(61, 174, 233)).fill);
    test::useAppearance(false);
}

// The texts measured from pixels where they once read too faintly, drawn as the program draws them: quick access's
// selected row (title and second line, every kind) and an item kind's name on the canvas and on a card.
TEST(Theme, TheSelectedQuickAccessRowAndTheKindsNameReadAsDrawn) {
    for (const PaletteCase& palette : palettesMet()) {
        SCOPED_TRACE(palette.name);
        palette.apply();
        for (const ItemType type : ItemType::allCases()) {
            SCOPED_TRACE(type.displayName());
            const QColor fill = QuickAccessRow::selectedFill(type);
            const QColor title = paintedOver(QuickAccessRow::selectedTitleColor(type), fill);
            const QColor detail = paintedOver(QuickAccessRow::selectedDetailColor(type), fill);
            EXPECT_GE(test::contrastRatio(title, fill), 4.5);
            EXPECT_GE(test::contrastRatio(detail, fill), 4.5);
            for (const QColor& surface : {Theme::canvas(), Theme::card()}) {
                QLabel name(QString::fromStdString(type.displayName()));
                name.setFont(Theme::caption());
                Theme::setTextColor(&name, [type] { return Theme::kindText(type); });
                name.setAutoFillBackground(true);
                QPalette background = name.palette();
                background.setColor(QPalette::Window, surface);
                name.setPalette(background);
                name.adjustSize();
                const QImage picture = name.grab().toImage();
                EXPECT_GE(test::strongestContrast(picture, picture.rect(), surface), 4.5)
                    << "on " << surface.name().toStdString();
            }
        }
    }
    test::useAppearance(false);
}

// White on the red of a confirmation's destructive button (as drawn, resting and under the pointer) and on a primary
// button reads at 4.5:1 or more in both appearances.
TEST(Theme, WhiteReadsOnTheRedAndPrimaryButtonsAsDrawn) {
    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        test::useAppearance(dark);
        const Confirmation::Box confirmation = Confirmation::make(nullptr, QStringLiteral("Delete \u201CMail\u201D?"),
                                                                  QStringLiteral("It goes."), QStringLiteral("Delete"));
        std::unique_ptr<QMessageBox> box(confirmation.box);
        QPushButton* action = confirmation.action;
        action->ensurePolished();
        action->resize(action->sizeHint());
        PillButton primary(QStringLiteral("Change password"), Codicon::key, PillKind::primary, true);
        primary.resize(primary.sizeHint());
        for (bool hovered : {false, true}) {
            SCOPED_TRACE(hovered ? "hovered" : "resting");
            action->setAttribute(Qt::WA_UnderMouse, hovered);
            for (QWidget* button : {static_cast<QWidget*>(action), static_cast<QWidget*>(&primary)}) {
                SCOPED_TRACE(button->metaObject()->className());
                const QImage picture = button->grab().toImage().convertToFormat(QImage::Format_ARGB32);
                const QRect middle = picture.rect().adjusted(picture.width() / 4, 3, -picture.width() / 8, -3);
                const InkOnFill seen = inkOnFill(picture, QPoint(6, picture.height() / 2), middle);
                if (button == action) {
                    EXPECT_GT(seen.fill.red(), seen.fill.blue() + 60) << "not the red fill";
                }
                EXPECT_GE(seen.ink, 4.5) << "on " << seen.fill.name().toStdString();
                picture.save(test::renderingsFolder() + QStringLiteral("/%1-button-%2-%3.png")
                                                            .arg(button == action ? "delete" : "primary")
                                                            .arg(hovered ? "hovered" : "resting")
                                                            .arg(dark ? "dark" : "light"));
            }
        }
    }
    test::useAppearance(false);
}

TEST(SectionLabel, ShowsTextUpperCased) {
    SectionLabel label(QStringLiteral("Recent items"));
    EXPECT_EQ(label.text(), QStringLiteral("RECENT ITEMS"));
    EXPECT_NEAR(label.font().letterSpacing(), 0.8, 0.01);
}

TEST(IconTile, GeometryTable) {
    const struct {
        double size;
        double radius;
        int glyph;
    } cases[] = {{40, 11.2, 23}, {30, 8.4, 17}, {28, 7.84, 16}};
    for (const auto& c : cases) {
        IconTile tile(ItemType::login, c.size);
        EXPECT_EQ(tile.size(), QSize(int(c.size), int(c.size)));
        EXPECT_DOUBLE_EQ(tile.cornerRadius(), c.radius);
        EXPECT_EQ(tile.glyphSize(), c.glyph);
    }
}

TEST(IconTile, PaintsTheAccentWithAWhiteGlyph) {
    IconTile tile(ItemType::apiKey, 40);
    const QImage image = test::paintTransparent(&tile);
    // The corner lies outside the rounded square; the edge midpoint has the accent's fill, deepened for the glyph.
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
    const QColor edge = image.pixelColor(2, 20);
    const QColor fill = Theme::tileFill(Theme::accent(ItemType::apiKey));
    EXPECT_NEAR(edge.redF(), fill.redF(), 0.08);
    EXPECT_NEAR(edge.greenF(), fill.greenF(), 0.08);
    EXPECT_NEAR(edge.blueF(), fill.blueF(), 0.08);
    EXPECT_GT(edge.redF(), 2 * edge.blueF()) << "orange";
    bool white = false;
    for (int y = 8; y < 32 && !white; ++y)
        for (int x = 8; x < 32 && !white; ++x) white = image.pixelColor(x, y).lightnessF() > 0.95;
    EXPECT_TRUE(white) << "no glyph drawn";
}

TEST(DotMatrix, LitCountsTable) {
    const struct {
        int value, peak, rows, lit;
    } cases[] = {{0, 10, 4, 0}, {5, 10, 4, 2}, {10, 10, 4, 4}, {1, 100, 4, 1}, {3, 3, 1, 1}, {0, 1, 4, 0}};
    for (const auto& c : cases) EXPECT_EQ(DotMatrix::litCount(c.value, c.peak, c.rows), c.lit) << c.value;
}

TEST(DotMatrix, Geometry) {
    DotMatrix chart({0, 5, 10}, Qt::red, 4, 4, 3);
    EXPECT_DOUBLE_EQ(chart.chartHeight(), 25);
    EXPECT_EQ(chart.height(), 25);
    EXPECT_EQ(chart.peak(), 10);
    EXPECT_DOUBLE_EQ(chart.columnX(0, 104), 0);
    EXPECT_DOUBLE_EQ(chart.columnX(2, 104), 100);  // the last column touches the right edge
    DotMatrix single({3}, Qt::red, 4, 4, 3);
    EXPECT_DOUBLE_EQ(single.columnX(0, 200), 0);
    DotMatrix zeros({0, 0}, Qt::red, 4, 4, 3);
    EXPECT_EQ(zeros.peak(), 1);
    DotMatrix empty({}, Qt::red, 4, 4, 3);
    EXPECT_EQ(empty.height(), 25);
}

TEST(DotMatrix, LitDotsStackFromTheBottom) {
    DotMatrix chart({0, 5, 10}, QColor(255, 0, 0), 4, 4, 3);
    chart.resize(104, 25);
    const QImage image = test::paintTransparent(&chart);
    const auto alphaAt = [&](int column, int row) {
        const int x = int(chart.columnX(column, 104)) + 2, y = 7 * row + 2;
        return qAlpha(image.pixel(x, y));
    };
    for (int row = 0; row < 4; ++row) EXPECT_LT(alphaAt(0, row), 80) << "column 0 row " << row;
    EXPECT_LT(alphaAt(1, 0), 80);
    EXPECT_LT(alphaAt(1, 1), 80);
    EXPECT_GT(alphaAt(1, 2), 200);
    EXPECT_GT(alphaAt(1, 3), 200);
    for (int row = 0; row < 4; ++row) EXPECT_GT(alphaAt(2, row), 200) << "column 2 row " << row;
}

class CardTest : public ::testing::Test {
  protected:
    QWidget* fixedContent() {
        auto* content = new QWidget;
        content->setFixedSize(100, 40);
        return content;
    }
};

TEST_F(CardTest, PadsItsContent) {
    Card card(16, std::nullopt, false, fixedContent());
    EXPECT_EQ(card.sizeHint(), QSize(132, 72));
    card.resize(card.sizeHint());
    card.show();
    QApplication::processEvents();
    EXPECT_EQ(card.content()->geometry(), QRect(16, 16, 100, 40));
}

TEST_F(CardTest, NonInteractiveCardNeverChangesItsLook) {
    Card card(12, QColor(Qt::red), false, fixedContent());
    sendEnter(&card);
    EXPECT_TRUE(card.isHovering());
    EXPECT_FALSE(card.isHot());
    ASSERT_TRUE(test::waitUntilAtRest(&card));  // a change of look that had begun has ended
    EXPECT_EQ(card.borderColor(), Theme::hairline());
    EXPECT_DOUBLE_EQ(card.shadowOpacity(), 0.03);
    EXPECT_NE(card.cursor().shape(), Qt::PointingHandCursor);
}

TEST_F(CardTest, HotCardWithoutAccentUsesTheDesktopAccent) {
    Card card(12, std::nullopt, true, fixedContent());
    EXPECT_EQ(card.cursor().shape(), Qt::PointingHandCursor);
    sendEnter(&card);
    ASSERT_TRUE(card.isHot());
    ASSERT_TRUE(test::waitUntil([&] { return card.shadowOpacity() >= 0.1; }));
    EXPECT_EQ(card.borderColor(), Theme::withOpacity(Theme::accentColor(), 0.45));
    EXPECT_DOUBLE_EQ(card.shadowRadius(), 12);
    EXPECT_DOUBLE_EQ(card.shadowOffsetY(), 4);
    sendLeave(&card);
    ASSERT_TRUE(test::waitUntil([&] { return card.shadowOpacity() <= 0.03; }));
    EXPECT_EQ(card.borderColor(), Theme::hairline());
}

TEST_F(CardTest, HotCardGrowsByOnePercentAboutItsCentre) {
    QWidget holder;
    holder.resize(300, 200);
    auto* content = new QWidget;
    content->setFixedSize(200, 40);
    QPalette red;
    red.setColor(QPalette::Window, Qt::red);
    content->setPalette(red);
    content->setAutoFillBackground(true);
    auto* card = new Card(0, std::nullopt, true, content, &holder);
    card->setGeometry(50, 80, 200, 40);
    holder.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&holder));
    // The red columns on the card's middle row.
    const auto redSpan = [&](const QImage& image) {
        int first = -1, last = -1;
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, 100);
            if (c.red() > 200 && c.green() < 60) {
                if (first < 0) first = x;
                last = x;
            }
        }
        return std::make_pair(first, last);
    };
    EXPECT_DOUBLE_EQ(card->scale(), 1);
    EXPECT_EQ(redSpan(holder.grab().toImage()), std::make_pair(50, 249));
    sendEnter(card);
    ASSERT_TRUE(test::waitUntil([&] { return card->scale() >= 1.01; }));
    EXPECT_DOUBLE_EQ(card->scale(), 1.01);
    const auto [first, last] = redSpan(holder.grab().toImage());
    EXPECT_EQ(first, 49) << "202 points wide, centred on the same middle";
    EXPECT_EQ(last, 250);
    sendLeave(card);
    ASSERT_TRUE(test::waitUntil([&] { return card->scale() <= 1; }));
    EXPECT_EQ(redSpan(holder.grab().toImage()), std::make_pair(50, 249));
}

TEST(LevelAnimation, EasesOutFromWhereTheLevelStands) {
    QObject owner;
    int steps = 0;
    auto* animation = new LevelAnimation(&owner, 100, [&] { ++steps; });
    animation->animateTo(1);
    animation->setCurrentTime(50);
    const double halfway = animation->level();
    EXPECT_DOUBLE_EQ(halfway, Theme::easeOut().valueForProgress(0.5));
    EXPECT_GT(steps, 0);
    animation->animateTo(0);
    EXPECT_EQ(animation->startValue(), QVariant(halfway));
    EXPECT_EQ(animation->endValue(), QVariant(0.0));
    animation->setCurrentTime(100);
    EXPECT_EQ(animation->level(), 0);
}

TEST(LevelAnimation, TimingsOfTheControls) {
    // Hover 0.12 s, press 0.08 s and a card's hot look 0.15 s, all on the standard ease-out curve (0, 0, 0.58, 1).
    QEasingCurve easeOut(QEasingCurve::BezierSpline);
    easeOut.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    InfoTip tip(QStringLiteral("Why?"), QStringLiteral("Why"));
    Card card(12, std::nullopt, true, new QWidget);
    QWidget row;
    HoverHighlight* highlight = HoverHighlight::install(&row, 6);
    const struct {
        QObject* owner;
        std::vector<int> milliseconds;
    } cases[] = {
        {&tip, {120, 80}},
        {&card, {150}},
        {highlight, {120}},
    };
    for (const auto& c : cases) {
        const auto animations = c.owner->findChildren<QVariantAnimation*>(Qt::FindDirectChildrenOnly);
        ASSERT_EQ(animations.size(), qsizetype(c.milliseconds.size())) << c.owner->metaObject()->className();
        for (qsizetype i = 0; i < animations.size(); ++i) {
            EXPECT_EQ(animations[i]->duration(), c.milliseconds[size_t(i)]) << c.owner->metaObject()->className();
            EXPECT_EQ(animations[i]->easingCurve(), easeOut) << c.owner->metaObject()->className();
        }
    }
}

TEST(ScreenCapturePolicy, ReadsTheSettingEachTimeAWindowIsConfigured) {
    ScreenCapturePolicy::setLookup({});
    const QString folder = qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/com.qorvanti.drovane");
    QFile::remove(folder + QStringLiteral("/defaults.json"));
    QWidget window;
    ScreenCapturePolicy::excludeFromCapture(&window);
    window.show();
    ASSERT_TRUE(test::waitUntil([&] { return !ScreenCapturePolicy::sharingType(&window).isEmpty(); }));
    EXPECT_EQ(ScreenCapturePolicy::sharingType(&window), QStringLiteral("none"));

    ASSERT_TRUE(QDir().mkpath(folder));
    QFile file(folder + QStringLiteral("/defaults.json"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"allowScreenCapture": true})");
    file.close();
    window.hide();
    window.show();
    EXPECT_EQ(ScreenCapturePolicy::sharingType(&window), QStringLiteral("readOnly"));

    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(R"({"allowScreenCapture": "yes"})");  // not a Boolean: reads as false
    file.close();
    ScreenCapturePolicy::apply(&window);
    EXPECT_EQ(ScreenCapturePolicy::sharingType(&window), QStringLiteral("none"));
}

TEST(ThemeRenderings, CardsTilesAndCharts) {
    std::vector<IconTile*> tiles;
    Card* hotCard = nullptr;
    DotMatrix* chart = nullptr;
    test::renderBothAppearances(
        QStringLiteral("theme"),
        [&] {
            auto* sheet = new QWidget;
            auto* layout = new QVBoxLayout(sheet);
            layout->setSpacing(16);
            layout->addWidget(new SectionLabel(QStringLiteral("Item kinds")));
            auto* tileRow = new QWidget;
            auto* row = new QHBoxLayout(tileRow);
            tiles.clear();
            for (ItemType type : ItemType::allCases()) {
                tiles.push_back(new IconTile(type, 40));
                row->addWidget(tiles.back());
            }
            layout->addWidget(new Card(16, std::nullopt, false, tileRow));
            chart = new DotMatrix({0, 1, 3, 5, 8, 10, 4, 2}, Theme::accent(ItemType::login), 4, 4, 3);
            chart->setMinimumWidth(160);
            hotCard = new Card(16, std::nullopt, true, chart);
            layout->addWidget(hotCard);
            // The second card under the pointer, fully hot.
            test::sendEnter(hotCard);
            test::waitUntil([&] { return hotCard->scale() >= Card::hotScale; });
            return sheet;
        },
        [&](QWidget* sheet, const QImage& picture, const QRect& area, bool dark) {
            test::expectEveryLabelShowsItsText(sheet);
            for (IconTile* tile : tiles) {
                EXPECT_EQ(tile->size(), QSize(40, 40));
                const QRect square(tile->mapTo(sheet, QPoint(0, 0)) + area.topLeft(), tile->size());
                const QColor middleOfEdge = picture.pixelColor(square.left() + 2, square.center().y());
                EXPECT_GT(test::contrastRatio(middleOfEdge, Theme::canvas()), 1.5) << "tile colour";
                EXPECT_GT(test::strongestContrast(picture, square.adjusted(8, 8, -8, -8), middleOfEdge), 2) << "glyph";
            }
            // The chart's lit dots and its faint grid both show.
            const QRect dots(chart->mapTo(sheet, QPoint(0, 0)) + area.topLeft(), chart->size());
            EXPECT_GT(test::strongestContrast(picture, dots, Theme::card()), 2.5);
            // The hot card's accent border stands out more than a resting card's hairline.
            const QRect hot(hotCard->mapTo(sheet, QPoint(0, 0)) + area.topLeft(), hotCard->size());
            const QColor border = picture.pixelColor(hot.center().x(), hot.top());
            EXPECT_GT(border.blue(), border.red() + (dark ? 20 : 10)) << border.name().toStdString();
        });
}

TEST(HoverHighlight, FadesInUnderThePointerBehindTheContent) {
    QWidget row;
    row.resize(120, 28);
    HoverHighlight* highlight = HoverHighlight::install(&row, 6);
    EXPECT_EQ(qAlpha(test::paintTransparent(&row).pixel(60, 14)), 0);
    sendEnter(&row);
    ASSERT_TRUE(test::waitUntil([&] { return highlight->level() >= 1; }));
    const QImage hovered = test::paintTransparent(&row);
    EXPECT_GT(qAlpha(hovered.pixel(60, 14)), 0);
    EXPECT_EQ(qAlpha(hovered.pixel(0, 0)), 0) << "the corner is rounded off";
    sendLeave(&row);
    ASSERT_TRUE(test::waitUntil([&] { return highlight->level() <= 0; }));
    EXPECT_FALSE(highlight->isHovering());
}
