// The application's command keys over the windows that stand over the main window, with real keys through the X
// server under a window manager: Ctrl+Q quits from the editor sheet and from a file dialog over it, as the tray
// menu's Quit does; a box with a Ctrl+Q of its own keeps it, and a menu gains no entry.

#include <gtest/gtest.h>

#include <QFileDialog>
#include <QGuiApplication>
#include <QMenu>
#include <QMessageBox>
#include <QShortcut>
#include <functional>
#include <vector>

#include "App/MainWindow.h"
#include "AppTest.h"
#include "DesktopInput.h"
#include "MainWindowRig.h"
#include "UI/ItemEditor/AuthenticatorKeyField.h"
#include "UI/Main/ItemSheets.h"

namespace drovane::test {
namespace {

using Action = AppMenu::Action;

TEST(CommandKeys, CtrlQQuitsFromWhatStandsOverTheMainWindow) {
    MainWindowRig rig;
    rig.unlock();
    std::vector<Action> performed;
    MainWindow window(rig.environment(), AppParts::program(),
                      [&](Action action, QWidget*) { performed.push_back(action); });
    ASSERT_TRUE(showForReal(&window, QSize(1040, 680)));
    window.state().setCreatingType(ItemType::login);
    auto* sheets = window.findChild<ItemSheets*>();
    ASSERT_TRUE(waitUntil([&] { return sheets->newItemSheet() && sheets->newItemSheet()->isActiveWindow(); }));
    QDialog* sheet = sheets->newItemSheet();
    const auto quits = [&](QWidget* over) {
        performed.clear();
        if (!pressKeys({QStringLiteral("ctrl+q")})) return false;
        return waitUntil([&] { return performed == std::vector<Action>{Action::quit}; }) && over->isVisible();
    };
    EXPECT_TRUE(quits(sheet)) << "from the sheet";

    // "Choose image…" of the key's field: a file dialog over the sheet.
    sheet->findChild<AuthenticatorKeyField*>()->chooseImage();
    QFileDialog* dialog = sheet->findChild<QFileDialog*>();
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(waitUntil([&] { return dialog->isActiveWindow(); }));
    EXPECT_TRUE(quits(dialog)) << "from the file dialog over the sheet";
    dialog->reject();

    // A box over the window that quits with Ctrl+Q by itself (as the running copy's notice does) is left alone.
    ASSERT_TRUE(waitUntil([&] { return sheet->isActiveWindow(); }));
    int ownQuits = 0;
    auto* box = new QMessageBox(QMessageBox::Information, "Drovane", "Another copy", QMessageBox::Ok, sheet);
    box->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(new QShortcut(QKeySequence::Quit, box), &QShortcut::activated, [&] { ++ownQuits; });
    box->open();
    ASSERT_TRUE(waitUntil([&] { return box->isActiveWindow(); }));
    performed.clear();
    ASSERT_TRUE(pressKeys({QStringLiteral("ctrl+q")}));
    EXPECT_TRUE(waitUntil([&] { return ownQuits == 1; }));
    EXPECT_TRUE(performed.empty());
    box->close();
    // The window manager hands the focus back to the sheet once the box has gone: a menu opened before that would
    // lose the focus to the sheet and never hold it.
    ASSERT_TRUE(waitUntil([&] { return sheet->isActiveWindow(); }));
    ASSERT_TRUE(settleInput());

    // A menu over the window, which shows every action it holds as an entry, is lent nothing.
    QMenu menu(sheet);
    menu.addAction(QStringLiteral("Paste"));
    menu.popup(sheet->mapToGlobal(sheet->rect().center()));
    ASSERT_TRUE(waitUntil([&] { return QGuiApplication::focusWindow() == menu.windowHandle(); }));
    EXPECT_EQ(menu.actions().size(), 1);
    menu.close();
}

}  // namespace
}  // namespace drovane::test
