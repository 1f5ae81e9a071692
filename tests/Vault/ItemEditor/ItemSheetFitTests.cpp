// The item sheets over the main window at its smallest and at its first size, with what widens a sheet most: a
// category with a long name, the sync row, an application linked under a long id. Every field lies within the
// sheet and its scrolling area (which scrolls only up and down); renderings of each in both appearances.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <functional>
#include <optional>

#include "AppTest.h"
#include "DesktopInput.h"
#include "MainWindowRig.h"
#include "Sync/RemoteConfig.h"
#include "Sync/SyncCoordinator.h"
#include "UI/Buttons/Dropdown.h"
#include "UI/Inputs/PasswordInput.h"
#include "UI/ItemEditor/AuthenticatorKeyField.h"
#include "UI/ItemEditor/ItemEditor.h"
#include "UI/Main/ItemSheets.h"
#include "UI/Scrollers/ScrollCue.h"
#include "UI/Theme/Theme.h"

using namespace drovane;
using namespace drovane::test;

namespace {

const std::string longApplication = "org.example.an-application-with-a-rather-long-desktop-file-name-indeed.desktop";

struct Sheets : ::testing::Test {
    Sheets() {
        rig.unlock();
        rig.sync->apply(RemoteConfig::folder(rig.rig.dataHome() / "remote"), std::nullopt, true);
        category =
            *rig.session->saveCategory(std::nullopt, QStringLiteral("Household finances, insurance and tax papers"),
                                       QStringLiteral("folder"), QStringLiteral("blue"));
        linked = ItemOverview(UUID::random(), ItemType::login, "Mail", "ada", {"https://mail.example.com"},
                              {longApplication}, {"work"}, category, false, 1, 1);
        EXPECT_TRUE(test::saved(*rig.session, linked, ItemDetails({{"password", "pw"}}, {})));
        rig.pump(0);
    }

    MainWindowRig rig;
    UUID category;
    ItemOverview linked{UUID::random(), ItemType::login, "", {}, {}, {}, {}, std::nullopt, false, 0, 0};
};

// The controls and texts of a sheet that a person reads or uses.
bool isField(const QWidget* widget) {
    return (widget->focusPolicy() & Qt::TabFocus) || qobject_cast<const QLabel*>(widget) ||
           qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QPlainTextEdit*>(widget);
}

// Scrolls the whole of `widget` into view, as far as it fits (ensureWidgetVisible shows only a text field's cursor),
// clear of the scroll cue that lies over the edge while the sheet scrolls on that way, as a person would before
// clicking it (a click on the cue scrolls).
void scrollIntoView(QScrollArea* scroll, const QWidget* widget) {
    const int top = widget->mapTo(scroll->widget(), QPoint(0, 0)).y();
    QScrollBar* bar = scroll->verticalScrollBar();
    if (top - ScrollCue::height < bar->value())
        bar->setValue(top - ScrollCue::height);
    else if (top + widget->height() + ScrollCue::height > bar->value() + scroll->viewport()->height())
        bar->setValue(top + widget->height() + ScrollCue::height - scroll->viewport()->height());
}

void expectEverythingWithin(QDialog* sheet) {
    auto* scroll = sheet->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible()) << "the sheet scrolls sideways";
    EXPECT_LE(scroll->widget()->width(), scroll->viewport()->width());
    for (QWidget* widget : sheet->findChildren<QWidget*>()) {
        if (!widget->isVisible() || !isField(widget) || widget->width() == 0) continue;
        SCOPED_TRACE(QStringLiteral("%1 \"%2\"")
                         .arg(QString::fromLatin1(widget->metaObject()->className()), widget->accessibleName())
                         .toStdString());
        if (scroll->widget()->isAncestorOf(widget)) {
            scrollIntoView(scroll, widget);
            EXPECT_TRUE(liesWithin(widget, scroll->viewport())) << "cut off by the scrolling area";
        } else {
            EXPECT_TRUE(liesWithin(widget, sheet)) << "past the sheet's edge";
        }
    }
    scroll->verticalScrollBar()->setValue(0);
}

struct SheetCase {
    std::string name;
    std::function<void(MainWindowState&, const Sheets&)> open;
    std::function<QDialog*(const ItemSheets&)> sheet;
};

std::vector<SheetCase> cases() {
    std::vector<SheetCase> table;
    for (const ItemType& type : ItemType::allCases())
        table.push_back({"new-" + std::string(type.rawValue()),
                         [type](MainWindowState& state, const Sheets& fixture) {
                             state.setSelection(SidebarSelection::category(fixture.category));
                             state.setCreatingType(type);
                         },
                         [](const ItemSheets& sheets) { return sheets.newItemSheet(); }});
    table.push_back({"edit-linked-login",
                     [](MainWindowState& state, const Sheets& fixture) { state.setEditing(fixture.linked); },
                     [](const ItemSheets& sheets) { return sheets.editSheet(); }});
    return table;
}

}  // namespace

TEST_F(Sheets, EveryFieldLiesWithinTheSheetAtTheSmallestAndTheFirstWindowSize) {
    QDir().mkpath(renderingsFolder());
    for (bool dark : {false, true}) {
        useAppearance(dark);
        for (QSize size : {QSize(MainWindow::minimumSize), QSize(MainWindow::defaultSize)}) {
            auto window = rig.makeWindow();
            ASSERT_TRUE(showForReal(window.get(), size));
            auto* sheets = window->findChild<ItemSheets*>();
            for (const SheetCase& sheetCase : cases()) {
                const std::string name = sheetCase.name + "-" + std::to_string(size.width()) + "x" +
                                         std::to_string(size.height()) + (dark ? "-dark" : "-light");
                SCOPED_TRACE(name);
                sheetCase.open(window->state(), *this);
                ASSERT_TRUE(waitUntil([&] {
                    QDialog* sheet = sheetCase.sheet(*sheets);
                    return sheet && sheet->isActiveWindow();
                }));
                QDialog* sheet = sheetCase.sheet(*sheets);
                ASSERT_TRUE(resizeForReal(sheet, sheet->size()));
                EXPECT_LE(sheet->height(), size.height());
                expectEverythingWithin(sheet);
                // The sheet's top, and its end scrolled into view.
                const QString picture = renderingsFolder() + QStringLiteral("/item-sheet-%1%2.png");
                sheet->grab().save(picture.arg(QString::fromStdString(name), QString()));
                QScrollBar* bar = sheet->findChild<QScrollArea*>()->verticalScrollBar();
                bar->setValue(bar->maximum());
                sheet->grab().save(picture.arg(QString::fromStdString(name), QStringLiteral("-end")));
                sheet->close();
                ASSERT_TRUE(waitUntil([&] { return !sheetCase.sheet(*sheets); }));
            }
        }
    }
    useAppearance(false);
}

// The columns of `field` that hold its text (placeholder or typed dots): the first and the last, as the screen shows
// them; none when nothing stands out from the field's own fill.
std::optional<std::pair<int, int>> inkedColumns(QLineEdit* field) {
    const QImage picture = field->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const QRect inside = field->rect().adjusted(3, 3, -3, -3);
    const QColor fill = picture.pixelColor(inside.left(), inside.top());
    std::optional<std::pair<int, int>> columns;
    for (int x = inside.left(); x <= inside.right(); ++x)
        for (int y = inside.top(); y <= inside.bottom(); ++y)
            if (contrastRatio(picture.pixelColor(x, y), fill) > 1.6) {
                if (!columns) columns = std::pair{x, x};
                columns->second = x;
                break;
            }
    return columns;
}

// Every field of the editor reads from the left, as the settings' fields do: the authenticator key's placeholder and
// the dots of a key typed into it start at the field's left edge, under the password field's text, at the smallest and
// the first window size, light and dark.
TEST_F(Sheets, EveryFieldOfTheEditorReadsFromTheLeft) {
    for (bool dark : {false, true}) {
        useAppearance(dark);
        for (QSize size : {QSize(MainWindow::minimumSize), QSize(MainWindow::defaultSize)}) {
            SCOPED_TRACE(testing::Message() << (dark ? "dark " : "light ") << size.width() << "x" << size.height());
            auto window = rig.makeWindow();
            ASSERT_TRUE(showForReal(window.get(), size));
            auto* sheets = window->findChild<ItemSheets*>();
            window->state().setCreatingType(ItemType::login);
            ASSERT_TRUE(waitUntil([&] { return sheets->newItemSheet() && sheets->newItemSheet()->isActiveWindow(); }));
            QDialog* sheet = sheets->newItemSheet();
            ItemEditor* editor = sheets->newItemEditor();
            for (QLineEdit* field : sheet->findChildren<QLineEdit*>()) {
                EXPECT_FALSE(field->alignment() & Qt::AlignRight) << field->accessibleName().toStdString();
            }
            auto* key = qobject_cast<AuthenticatorKeyField*>(editor->fieldEditor("totpSeed"));
            ASSERT_NE(key, nullptr);
            QLineEdit* keyField = key->input()->field();
            scrollIntoView(sheet->findChild<QScrollArea*>(), keyField);
            ASSERT_TRUE(click(keyField));
            ASSERT_TRUE(waitUntil([&] { return keyField->hasFocus(); }));
            for (const bool typed : {false, true}) {
                SCOPED_TRACE(typed ? "a typed key" : "the placeholder");
                if (typed) ASSERT_TRUE(typeText(QStringLiteral("JBSWY3DPEHPK3PXP")));
                ASSERT_TRUE(waitUntil([&] { return keyField->text().isEmpty() != typed; }));
                const auto columns = inkedColumns(keyField);
                ASSERT_TRUE(columns.has_value()) << "nothing drawn in the field";
                EXPECT_LE(columns->first, 14) << "the text starts away from the field's left edge";
                EXPECT_GT(keyField->width() - columns->second, columns->first) << "the text leans to the right edge";
                sheet->grab().save(renderingsFolder() + QStringLiteral("/authenticator-key-%1-%2x%3-%4.png")
                                                            .arg(typed ? "typed" : "placeholder")
                                                            .arg(size.width())
                                                            .arg(size.height())
                                                            .arg(dark ? "dark" : "light"));
            }
            sheet->close();
            ASSERT_TRUE(waitUntil([&] { return !sheets->newItemSheet(); }));
        }
    }
    useAppearance(false);
}
