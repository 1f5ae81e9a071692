#include "UI/ReadableTexts.h"

#include <QApplication>
#include <QPalette>

#include "Model/ItemType.h"
#include "UI/Buttons/PillButtonStyle.h"
#include "UI/Categories/CategoryStyle.h"
#include "UI/Main/ActionFailureBar.h"
#include "UI/Main/CountBadge.h"
#include "UI/Main/MenuRow.h"
#include "UI/NotchHUD/NotchHUD.h"
#include "UI/Popup/MenuPanel.h"
#include "UI/QuickAccess/QuickAccessPanel.h"
#include "UI/QuickAccess/QuickAccessRow.h"
#include "UI/Settings/SettingsTabButton.h"
#include "UI/Shortcuts/ShortcutRecordButton.h"
#include "UI/Theme/ReadableMenus.h"
#include "UI/Theme/Theme.h"

namespace drovane::ReadableTexts {
namespace {

struct Surface {
    QString name;
    QColor colour;
};

QColor opaque(QColor colour) {
    colour.setAlpha(255);
    return colour;
}

}  // namespace

std::vector<Pair> all() {
    using Theme::paintedOver;
    std::vector<Pair> pairs;
    const auto add = [&](const QString& where, const QColor& ink, const QColor& surface) {
        pairs.push_back({where, ink, surface});
    };

    // Where ordinary text stands: the window, cards, rows under the pointer, the blocks' backdrop, the popovers, the
    // quick-access card and the search field's own fill (its placeholder and shortcut hint stand on it).
    const QColor backdrop = paintedOver(Theme::backdrop(), Theme::canvas());
    const Surface plain[] = {
        {"the canvas", Theme::canvas()},
        {"a card", Theme::card()},
        {"a hovered row", paintedOver(Theme::hover(), Theme::card())},
        {"the backdrop", backdrop},
        {"a menu panel", opaque(paintedOver(MenuPanel::surfaceFill(), Theme::canvas()))},
        {"quick access", QuickAccessPanel::surfaceFill()},
        {"the search field", paintedOver(Theme::fieldFill(false), backdrop)},
        {"the focused search field", paintedOver(Theme::fieldFill(true), backdrop)},
        {"the search field on the canvas", paintedOver(Theme::fieldFill(false), Theme::canvas())},
        {"the focused search field on the canvas", paintedOver(Theme::fieldFill(true), Theme::canvas())},
    };
    std::vector<std::pair<QString, QColor>> inks = {
        {"primary text", Theme::primary()},   {"secondary text", Theme::secondary()},
        {"tertiary text", Theme::tertiary()}, {"red text", Theme::red()},
        {"orange text", Theme::orange()},     {"green text", Theme::green()},
    };
    // Item kinds' names and the colours of the look palette as text (card titles, a copy's confirmation).
    for (const ItemType type : ItemType::allCases())
        inks.emplace_back(QString::fromStdString(type.displayName()) + " as a kind's name", Theme::kindText(type));
    for (const CategoryStyle::PaletteColor& swatch : CategoryStyle::palette())
        inks.emplace_back(swatch.name + " as text", Theme::textTint(swatch.color));
    for (const Surface& surface : plain)
        for (const auto& [name, ink] : inks) add(name + " on " + surface.name, ink, surface.colour);

    // The sidebar's selected row (its title, count and the section labels beside it) and the list's count badge.
    for (const Surface& under : {Surface{"a card", Theme::card()}, Surface{"the backdrop", backdrop}}) {
        const QColor selected = paintedOver(MenuRow::selectedFill(), under.colour);
        add("selected sidebar row on " + under.name + ": title", Theme::primary(), selected);
        add("selected sidebar row on " + under.name + ": count", Theme::secondary(), selected);
        add("count badge on " + under.name, Theme::secondary(), paintedOver(CountBadge::fill(), under.colour));
    }
    add("the failure bar's text", Theme::primary(), ActionFailureBar::fill());
    add("the chosen settings tab", SettingsTabButton::checkedInk(),
        paintedOver(SettingsTabButton::checkedFill(), Theme::canvas()));
    add("a recording shortcut", ShortcutRecordButton::recordingInk(),
        paintedOver(ShortcutRecordButton::recordingFill(), Theme::canvas()));

    // Pills of every kind, resting and under the pointer.
    const std::pair<QString, PillKind> kinds[] = {{"primary", PillKind::primary},
                                                  {"secondary", PillKind::secondary},
                                                  {"danger", PillKind::danger},
                                                  {"ghost", PillKind::ghost}};
    for (const auto& [name, kind] : kinds)
        for (const double hover : {0.0, 1.0})
            for (const Surface& under : {plain[0], plain[1]})
                add(name + " pill" + (hover > 0 ? " under the pointer" : "") + " on " + under.name,
                    PillButtonStyle::labelColor(kind, hover),
                    paintedOver(PillButtonStyle::fillColor(kind, hover), under.colour));

    // White on the solid fills: the selected list row and the menu panels' chosen row, the style's menus, quick
    // access's selected row of each kind, a destructive button, the heads-up.
    const Theme::SolidFill selection = Theme::accentSolid();
    add("selected list row: title", selection.text, selection.fill);
    add("selected list row: second line and time", selection.secondaryText, selection.fill);
    add("a menu's chosen row", ReadableMenus::highlightedText(), ReadableMenus::highlight());
    // Selected text in fields and the stock views (the rows of the folder dialog), in the window that has the keyboard
    // and in the others, and the placeholders of fields (often a field's only label) wherever a field stands.
    const QPalette palette = QApplication::palette();
    for (const auto& [window, group] :
         {std::pair{"the active window", QPalette::Active}, std::pair{"an inactive window", QPalette::Inactive}})
        add(QStringLiteral("selected text in ") + window, palette.color(group, QPalette::HighlightedText),
            opaque(palette.color(group, QPalette::Highlight)));
    for (const Surface& surface : plain)
        add("a placeholder on " + surface.name, palette.color(QPalette::PlaceholderText), surface.colour);
    for (const ItemType type : ItemType::allCases()) {
        const QString kind = QString::fromStdString(type.displayName());
        add("quick access's selected " + kind + ": title", QuickAccessRow::selectedTitleColor(type),
            QuickAccessRow::selectedFill(type));
        add("quick access's selected " + kind + ": second line", QuickAccessRow::selectedDetailColor(type),
            QuickAccessRow::selectedFill(type));
    }
    add("a destructive button", Theme::white(), Theme::redFill());
    add("the heads-up's title", NotchHUD::titleColor(), NotchHUD::surface());
    add("the heads-up's detail", NotchHUD::detailColor(), NotchHUD::surface());

    // The resting rows of the menus the style draws, in the palette's own text colour.
    add("a menu's row", palette.color(QPalette::Text), opaque(palette.color(QPalette::Base)));
    add("a menu's row on the window colour", palette.color(QPalette::WindowText),
        opaque(palette.color(QPalette::Window)));
    return pairs;
}

}  // namespace drovane::ReadableTexts
