// The edit sheet in a real window under openbox: an item deleted on another computer while its sheet is open (a sync
// wrote the deletion into this computer's vault and the session read it again) is said so on the sheet before a
// save, Save brings the item back and Cancel leaves it deleted; at the smallest window the sheet shows that its
// fields go on below its edge, and each eye names what it shows. Renderings of each, light and dark.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <algorithm>

#include "App/MainWindow.h"
#include "AppTest.h"
#include "DesktopInput.h"
#include "Main/ItemListContents.h"
#include "MainWindowRig.h"
#include "Store/VaultStore.h"
#include "UI/Buttons/IconButton.h"
#include "UI/Buttons/PillButton.h"
#include "UI/Inputs/PasswordInput.h"
#include "UI/ItemEditor/AuthenticatorKeyField.h"
#include "UI/ItemEditor/ItemEditor.h"
#include "UI/Main/ItemSheets.h"
#include "UI/Main/MainWorkspace.h"
#include "UI/Scrollers/ScrollCue.h"

namespace drovane::test {
namespace {

QString appearance(bool dark) { return dark ? QStringLiteral("dark") : QStringLiteral("light"); }

bool listed(const std::vector<ItemOverview>& items, const UUID& id) {
    return std::ranges::find(items, id, &ItemOverview::id) != items.end();
}

ItemOverview unlockedWithALogin(MainWindowRig& rig) {
    rig.unlock();
    return rig.addLogin(MainWindowRig::Login());
}

// The main window of an unlocked vault holding one login, with the login's edit sheet open.
struct OpenSheet {
    MainWindowRig rig;
    ItemOverview mail = unlockedWithALogin(rig);
    std::unique_ptr<MainWindow> window;
    MainWorkspace* workspace = nullptr;
    ItemSheets* sheets = nullptr;

    explicit OpenSheet(QSize size) {
        window = rig.makeWindow();
        window->state().setDidShowWelcome(true);
        if (!showForReal(window.get(), size)) return;
        workspace = qobject_cast<MainWorkspace*>(window->content());
        if (!workspace) return;
        sheets = workspace->sheets();
        window->state().setEditing(mail);
        waitUntil([&] { return sheets->editSheet() && sheets->editSheet()->isActiveWindow(); });
    }
    bool ready() const { return sheets && sheets->editSheet() && sheets->editSheet()->isActiveWindow(); }
    ItemEditor* editor() const { return sheets->editEditor(); }

    // Another computer deleted the item; a sync wrote that into this vault, and the session read it again.
    void deletedElsewhere() {
        rig.session->store()->deleteItem(mail.id());
        rig.session->reload();
        rig.pump(0);
    }
};

TEST(ItemSheet, AnItemDeletedElsewhereUnderItsOpenSheetIsSaidSoAndSaveBringsItBack) {
    for (bool dark : {false, true}) {
        SCOPED_TRACE(appearance(dark).toStdString());
        useAppearance(dark);
        OpenSheet open(MainWindow::defaultSize);
        ASSERT_TRUE(open.ready());
        QLabel* notice = open.editor()->deletedNotice();
        EXPECT_FALSE(notice->isVisible());

        open.deletedElsewhere();
        ASSERT_FALSE(listed(open.rig.session->items(), open.mail.id()));
        EXPECT_FALSE(listed(open.workspace->listContents().items(), open.mail.id())) << "still in the list";
        ASSERT_TRUE(waitUntil([&] { return notice->isVisible(); }));
        EXPECT_EQ(notice->text(),
                  "This item was deleted on another computer. Save brings it back with your changes; "
                  "Cancel leaves it deleted.");
        EXPECT_TRUE(showsAllText(notice));
        render(open.sheets->editSheet(), QStringLiteral("sheet-deleted-elsewhere-%1").arg(appearance(dark)));

        if (!dark) {
            // Save, clicked: the item comes back with what the sheet holds.
            open.editor()->titleField()->setText(QStringLiteral("Mail, kept"));
            auto* password = qobject_cast<QLineEdit*>(open.editor()->fieldEditor("password"));
            ASSERT_TRUE(password);
            password->setText(QStringLiteral("a-new-horse"));
            ASSERT_TRUE(click(open.editor()->saveButton()));
            ASSERT_TRUE(waitUntil([&] {
                open.rig.pump(0);
                return !open.sheets->editSheet();
            }));
            const auto& items = open.rig.session->items();
            const auto back = std::ranges::find(items, open.mail.id(), &ItemOverview::id);
            ASSERT_NE(back, items.end()) << "Save did not bring the item back";
            EXPECT_EQ(back->title, "Mail, kept");
            EXPECT_TRUE(listed(open.workspace->listContents().items(), open.mail.id()));
            // The brought-back item's history holds the password the save replaced.
            const ItemDetails details = open.rig.session->store()->details(open.mail.id());
            EXPECT_EQ(details.fields.at("password"), "a-new-horse");
            EXPECT_TRUE(std::ranges::any_of(details.history, [](const SecretRevision& revision) {
                return revision.field == "password" && revision.value == "correct-horse";
            })) << "the replaced password is not in the history";
        } else {
            // Cancel, clicked: the item stays deleted, here and after the next read of the vault.
            ASSERT_TRUE(click(open.editor()->cancelButton()));
            ASSERT_TRUE(waitUntil([&] { return !open.sheets->editSheet(); }));
            open.rig.session->reload();
            open.rig.pump(0);
            EXPECT_FALSE(listed(open.rig.session->items(), open.mail.id()));
        }
    }
    useAppearance(false);
}

// An item listed again (a later sync brought it back) takes the notice away.
TEST(ItemSheet, TheNoticeGoesWhenTheItemIsListedAgain) {
    OpenSheet open(MainWindow::defaultSize);
    ASSERT_TRUE(open.ready());
    open.deletedElsewhere();
    ASSERT_TRUE(waitUntil([&] { return open.editor()->deletedNotice()->isVisible(); }));
    ASSERT_TRUE(test::saved(*open.rig.session, open.mail, ItemDetails({{"password", "correct-horse"}}, {})));
    open.rig.pump(0);
    EXPECT_TRUE(waitUntil([&] { return !open.editor()->deletedNotice()->isVisible(); }));
}

// At the smallest window the login's sheet holds more than it shows: a cue at its lower edge says so, and a click on
// it brings the authenticator key's buttons into view. The eyes name what they show.
TEST(ItemSheet, AtTheSmallestWindowTheSheetShowsThatItScrollsAndItsEyesNameWhatTheyShow) {
    for (bool dark : {false, true}) {
        SCOPED_TRACE(appearance(dark).toStdString());
        useAppearance(dark);
        OpenSheet open(MainWindow::minimumSize);
        ASSERT_TRUE(open.ready());
        ItemEditor* editor = open.editor();
        EXPECT_EQ(editor->revealButton("password")->help(), "Show password");
        auto* key = qobject_cast<AuthenticatorKeyField*>(editor->fieldEditor("totpSeed"));
        ASSERT_TRUE(key);
        EXPECT_EQ(key->input()->eyeButton()->help(), "Show authenticator key");
        ASSERT_TRUE(click(editor->revealButton("password")));
        EXPECT_TRUE(waitUntil([&] { return editor->revealButton("password")->help() == "Hide password"; }));

        ScrollCue* below = nullptr;
        for (ScrollCue* cue : editor->findChildren<ScrollCue*>())
            if (cue->edge() == ScrollCue::Edge::bottom) below = cue;
        ASSERT_TRUE(below);
        ASSERT_TRUE(waitUntil([&] { return below->isVisible(); })) << "no sign that the sheet scrolls";
        render(open.sheets->editSheet(), QStringLiteral("sheet-smallest-window-%1").arg(appearance(dark)));
        for (int clicks = 0; clicks < 10 && below->isVisible(); ++clicks) ASSERT_TRUE(click(below));
        EXPECT_FALSE(below->isVisible()) << "the end of the sheet was not reached";
        render(open.sheets->editSheet(), QStringLiteral("sheet-smallest-window-scrolled-%1").arg(appearance(dark)));
        ASSERT_TRUE(pressKeys({QStringLiteral("Escape")}));
        ASSERT_TRUE(waitUntil([&] { return !open.sheets->editSheet(); }));
    }
    useAppearance(false);
}

}  // namespace
}  // namespace drovane::test
