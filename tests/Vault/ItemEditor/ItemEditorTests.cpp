// The item editor sheet offscreen: heading and rows per type, Save enabled by the title, what a save hands over,
// the secret rows (reveal, generate, multi-line), an authenticator import filling title and user name, linking and
// unlinking applications, an item whose details could not be read, and renderings.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QVBoxLayout>

#include "AppTest.h"
#include "Support/ImageFiles.h"
#include "UI/Buttons/Dropdown.h"
#include "UI/Buttons/IconButton.h"
#include "UI/Buttons/PillButton.h"
#include "UI/Inputs/PasswordInput.h"
#include "UI/ItemEditor/AuthenticatorKeyField.h"
#include "UI/ItemEditor/ItemEditor.h"
#include "UI/Tips/InfoTip.h"

namespace drovane::test {
namespace {

using Choice = SyncCoordinator::ItemSyncChoice;

// Records everything the editor's callbacks were given, so each test can check how many saves and
// dismissals happened and with what data. An unset `failure` answers a save with success.
struct Saved {
    int saves = 0;
    int dismissals = 0;
    std::optional<ItemOverview> overview;
    std::optional<ItemDetails> details;
    std::vector<std::pair<Choice, UUID>> choices;
    std::optional<QString> failure;  // what the next save answers
    bool answerLater = false;        // keep the answer in `answer` instead of answering at once
    // Filled only when `answerLater` is set. Tests take it out with std::exchange, which empties
    // the field, so each stored answer is called at most once and a later save stores a fresh one.
    ItemEditor::SaveAnswer answer;
};

// Builds editors wired to one Saved record. The lambdas capture `this`, so the harness must
// outlive every editor it makes, which is why the rendering test keeps it static.
struct Harness {
    Saved saved;
    // The order matters: the link menu is expected to offer these in this order, so index 0 is zed
    // and index 1 is xterm in the linking test.
    std::vector<LinkableApp> running{{"org.example.Zed", "zed"}, {"xterm", "XTerm"}};

    // Sync is configured unless asked otherwise, which gives the form its Sync row.
    std::unique_ptr<ItemEditor> make(ItemEditorForm form, bool sync = true) {
        ItemEditor::Surroundings around;
        around.categories = {{UUID::random(), "Work"}};
        around.syncConfigured = sync;
        // Reads `running` at each call rather than copying it now, so clearing the list after the
        // editor exists changes what the editor sees next.
        around.runningApps = [this] { return running; };
        around.setChoice = [this](Choice choice, const UUID& id) { saved.choices.emplace_back(choice, id); };
        // The save callback counts the save and keeps copies of the overview and details. It then
        // either answers at once with `failure` (nullopt meaning the write worked) or parks the
        // answer for the test to call later.
        return std::make_unique<ItemEditor>(
            std::move(form), std::move(around),
            [this](const ItemOverview& overview, const ItemDetails& details, ItemEditor::SaveAnswer answer) {
                ++saved.saves;
                saved.overview = overview;
                saved.details = details;
                if (saved.answerLater)
                    saved.answer = std::move(answer);
                else
                    answer(saved.failure);
            },
            [this] { ++saved.dismissals; });
    }
};

// Makes an already stored item of any type with fixed fields and a fresh random id, so each call
// is a different item. Only the type varies between tests.
ItemOverview existingItem(ItemType type) {
    return ItemOverview(UUID::random(), type, "Server", std::string("root"), {"a.example"}, {"xterm"}, {"ops"},
                        std::nullopt, true, 1000, 2000);
}

// Each case checks four things together: the heading wording, whether a Sync row exists, the
// username field's placeholder, and the sheet's height. For example, an SSH key has no username
// field, and with sync off its sheet is 560 high; an API key has a username row and sync on, and
// its sheet is 596 high.
TEST(ItemEditor, HeadingRowsAndHeightFollowTheTypeAndSync) {
    struct Case {
        bool existing;
        ItemType type;
        bool sync;
        QString heading;
        std::optional<QString> usernameTitle;
        int height;
    } cases[] = {
        {false, ItemType::apiKey, true, "New API Key", "Account / owner", 596},
        {true, ItemType::sshKey, false, "Edit SSH Key", std::nullopt, 560},
        {false, ItemType::login, false, "New Login", "Username", 624},
        {true, ItemType::dbCredential, true, "Edit Database", "Username", 596},
    };
    // A fresh harness per case keeps one case's saves and choices out of the next.
    for (const auto& c : cases) {
        Harness harness;
        auto form = c.existing
                        ? ItemEditorForm::forExisting(existingItem(c.type), ItemDetails{}, Choice::followCategory)
                        : ItemEditorForm::forNewItem(c.type, std::nullopt);
        auto editor = harness.make(form, c.sync);
        SCOPED_TRACE(c.heading.toStdString());
        EXPECT_EQ(editor->heading(), c.heading);
        EXPECT_EQ(editor->syncRow() != nullptr, c.sync);
        // ASSERT rather than EXPECT, because the next lines dereference the field whenever a
        // placeholder is expected.
        ASSERT_EQ(editor->usernameField() != nullptr, c.usernameTitle.has_value());
        if (c.usernameTitle) {
            EXPECT_EQ(editor->usernameField()->placeholderText(), *c.usernameTitle);
        }
        EXPECT_EQ(editor->height(), c.height);
        EXPECT_EQ(editor->width(), 520);
        // Every field the type declares must get an editor. The streamed key names which field is
        // missing.
        for (const std::string& key : c.type.fieldKeys()) EXPECT_NE(editor->fieldEditor(key), nullptr) << key;
    }
}

// A screen reader may read an info button away from the label beside it: its name says what it explains, as the
// item page's does, never a bare "What is this?".
TEST(ItemEditor, EveryInfoButtonIsNamedForWhatItExplains) {
    // Names are gathered across all user types into one list. Expecting exactly one entry shows
    // that only one info button exists among all the types' forms.
    std::vector<QString> names;
    for (const ItemType type : ItemType::userTypes()) {
        Harness harness;
        auto editor = harness.make(ItemEditorForm::forNewItem(type, std::nullopt));
        for (InfoTip* tip : editor->findChildren<InfoTip*>()) {
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(tip);
            ASSERT_TRUE(accessible);
            names.push_back(accessible->text(QAccessible::Name));
            // The name says what the tip is about, and the description carries the explanation
            // itself; both must be present.
            EXPECT_FALSE(accessible->text(QAccessible::Description).isEmpty()) << "the explanation itself";
        }
    }
    // Only logins carry an authenticator key.
    EXPECT_EQ(names, std::vector<QString>{QStringLiteral("What is the authenticator key?")});
}

// Every field of the form is named by its label, the authenticator key's too: its hint of what goes in, gone once
// something is typed, is only its description.
TEST(ItemEditor, TheAuthenticatorKeyFieldIsNamedByItsLabel) {
    Harness harness;
    auto editor = harness.make(ItemEditorForm::forNewItem(ItemType::login, std::nullopt));
    // The accessible name is read from the inner line edit, not the wrapper widget, because that
    // is the control a screen reader lands on.
    auto* field = editor->findChild<AuthenticatorKeyField*>();
    ASSERT_TRUE(field);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(field->input()->field());
    ASSERT_TRUE(accessible);
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Authenticator key"));
    EXPECT_EQ(accessible->text(QAccessible::Description), QStringLiteral("Key or otpauth:// link"));
}

// Save stays off for a title that is only whitespace and turns on once real text is typed. On save
// the title is trimmed (`"  Bank "` becomes `"Bank"`), but the user name keeps its lone space.
TEST(ItemEditor, SaveFollowsTheTitleAndHandsOverTheBuiltItemOnce) {
    Harness harness;
    auto editor = harness.make(ItemEditorForm::forNewItem(ItemType::login, std::nullopt));
    EXPECT_FALSE(editor->saveButton()->isEnabled());
    editor->titleField()->setText(" \t ");
    EXPECT_FALSE(editor->saveButton()->isEnabled());
    editor->titleField()->setText("  Bank ");
    EXPECT_TRUE(editor->saveButton()->isEnabled());
    editor->usernameField()->setText(" ");
    qobject_cast<QLineEdit*>(editor->fieldEditor("password"))->setText("pw");
    // Notes are typed and then cleared, so the saved fields should leave them out entirely. Only
    // the password appears in the expected ItemFields.
    qobject_cast<QPlainTextEdit*>(editor->fieldEditor("notes"))->setPlainText("x");
    qobject_cast<QPlainTextEdit*>(editor->fieldEditor("notes"))->setPlainText("");
    editor->favoriteButton()->click();
    EXPECT_EQ(editor->favoriteButton()->help(), "Remove from favorites");

    // One click saves once and closes once. The sync choice is recorded after the save, under the
    // new item's id, with followCategory as the choice for a new item.
    editor->saveButton()->click();
    ASSERT_EQ(harness.saved.saves, 1);
    EXPECT_EQ(harness.saved.dismissals, 1);
    EXPECT_EQ(harness.saved.overview->title, "Bank");
    EXPECT_EQ(harness.saved.overview->username, std::optional<std::string>(" "));
    EXPECT_TRUE(harness.saved.overview->favorite);
    EXPECT_EQ(harness.saved.details->fields, (ItemFields{{"password", "pw"}}));
    ASSERT_EQ(harness.saved.choices.size(), 1u);
    EXPECT_EQ(harness.saved.choices[0], std::make_pair(Choice::followCategory, harness.saved.overview->id()));

    // Cancel closes the sheet without saving and records no sync choice, even though a title was
    // typed.
    Harness cancelled;
    auto other = cancelled.make(ItemEditorForm::forNewItem(ItemType::login, std::nullopt));
    other->titleField()->setText("Bank");
    other->cancelButton()->click();
    EXPECT_EQ(cancelled.saved.saves, 0);
    EXPECT_EQ(cancelled.saved.dismissals, 1);
    EXPECT_TRUE(cancelled.saved.choices.empty());
}

// A database credential has two secrets: the password and the connection string are both masked,
// while host is shown plainly. Only the password gets a generate button.
TEST(ItemEditor, SecretRowsMaskRevealAndGenerate) {
    Harness harness;
    ItemFields fields{{"password", "old"}, {"connectionString", "pg://x"}};
    auto editor = harness.make(
        ItemEditorForm::forExisting(existingItem(ItemType::dbCredential), ItemDetails(fields, {}), Choice::never));
    auto* password = qobject_cast<QLineEdit*>(editor->fieldEditor("password"));
    auto* connection = qobject_cast<QLineEdit*>(editor->fieldEditor("connectionString"));
    ASSERT_TRUE(password && connection);
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    EXPECT_EQ(connection->echoMode(), QLineEdit::Password);
    EXPECT_EQ(editor->generateButton("connectionString"), nullptr);
    EXPECT_EQ(qobject_cast<QLineEdit*>(editor->fieldEditor("host"))->echoMode(), QLineEdit::Normal);

    // Generating replaces the old value with 24 characters and reveals the field. The reveal
    // button's help text flips to "Hide password", and the form's own copy of the field is updated
    // too.
    editor->generateButton("password")->click();
    EXPECT_EQ(password->text().size(), 24);
    EXPECT_NE(password->text(), "old");
    EXPECT_EQ(password->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(editor->revealButton("password")->help(), "Hide password");
    EXPECT_EQ(editor->form().fields.at("password"), password->text().toStdString());

    EXPECT_EQ(editor->revealButton("connectionString")->help(), "Show connection string");
    // Each click toggles the connection string between shown and masked.
    editor->revealButton("connectionString")->click();
    EXPECT_EQ(connection->echoMode(), QLineEdit::Normal);
    editor->revealButton("connectionString")->click();
    EXPECT_EQ(connection->echoMode(), QLineEdit::Password);

    // This reuses the same harness; its saves are not checked here. The private key is a
    // multi-line editor with no reveal button, and it and the notes have minimum heights of at
    // least 100 and 72.
    auto ssh = harness.make(ItemEditorForm::forNewItem(ItemType::sshKey, std::nullopt));
    EXPECT_GE(ssh->fieldEditor("privateKey")->minimumHeight(), 100);
    EXPECT_GE(ssh->fieldEditor("notes")->minimumHeight(), 72);
    EXPECT_EQ(ssh->revealButton("privateKey"), nullptr);
}

// Case one has a whitespace title and an empty user name, so the link's issuer and account fill
// both. Case two keeps "Mine" and a one-space user name: a space counts as blank for the title but
// not for the user name.
TEST(ItemEditor, AnImportedAuthenticatorLinkFillsABlankTitleAndEmptyUserName) {
    const std::string link = "otpauth://totp/Example:ann@example.com?secret=JBFHX9CSUMMI2IFV&issuer=Example";
    struct Case {
        QString title, username, expectedTitle, expectedUsername;
    } cases[] = {{"  ", "", "Example", "ann@example.com"}, {"Mine", " ", "Mine", " "}};
    for (const auto& c : cases) {
        Harness harness;
        auto editor = harness.make(ItemEditorForm::forNewItem(ItemType::login, std::nullopt));
        editor->titleField()->setText(c.title);
        editor->usernameField()->setText(c.username);
        auto* key = qobject_cast<AuthenticatorKeyField*>(editor->fieldEditor("totpSeed"));
        ASSERT_NE(key, nullptr);
        key->ingest(test::readingOf({link}));
        EXPECT_EQ(editor->titleField()->text(), c.expectedTitle);
        EXPECT_EQ(editor->usernameField()->text(), c.expectedUsername);
        // The whole link, not just its key, is stored as the authenticator field's value.
        EXPECT_EQ(editor->form().fields.at("totpSeed"), link);
    }
}

// The empty state shows only while nothing is linked, and checking it needs the editor on screen.
// Linking xterm before zed shows that the bundle ids and names keep the order of linking, not the
// order offered.
TEST(ItemEditor, LinkedAppsAreOfferedOnceAndUnlinkBackToTheEmptyState) {
    Harness harness;
    auto editor = harness.make(ItemEditorForm::forNewItem(ItemType::login, std::nullopt));
    editor->show();
    EXPECT_TRUE(editor->appsEmptyState()->isVisible());
    auto offered = editor->linkMenuItems();
    ASSERT_EQ(offered.size(), 2u);
    offered[1].action();  // xterm
    offered[0].action();  // zed
    EXPECT_EQ(editor->form().bundleIDs, (std::vector<std::string>{"xterm", "org.example.Zed"}));
    EXPECT_EQ(editor->linkedNames(), (QStringList{"XTerm", "zed"}));
    // Once every running application is linked, the menu offers nothing more.
    EXPECT_TRUE(editor->linkMenuItems().empty());
    EXPECT_FALSE(editor->appsEmptyState()->isVisible());

    // With no running applications left, the only remaining link falls back to showing its id as
    // its name.
    harness.running.clear();  // a linked application that is no longer running shows its id
    editor->unlink("xterm");
    EXPECT_EQ(editor->linkedNames(), QStringList{"org.example.Zed"});
    editor->unlink("org.example.Zed");
    EXPECT_TRUE(editor->linkedNames().isEmpty());
    EXPECT_TRUE(editor->appsEmptyState()->isVisible());
}

// Passing nullopt as the details marks them unreadable. The sheet shows a notice instead of field
// editors, Save is disabled, and even calling save() directly neither saves nor records a sync
// choice.
TEST(ItemEditor, UnreadableDetailsAreNotShownAndCannotBeSaved) {
    Harness harness;
    auto editor =
        harness.make(ItemEditorForm::forExisting(existingItem(ItemType::login), std::nullopt, Choice::followCategory));
    ASSERT_NE(editor->unreadableNotice(), nullptr);
    EXPECT_TRUE(editor->unreadableNotice()->text().startsWith("This item's details could not be read"));
    EXPECT_EQ(editor->fieldEditor("password"), nullptr);
    EXPECT_FALSE(editor->saveButton()->isEnabled());
    editor->save();
    EXPECT_EQ(harness.saved.saves, 0);
    EXPECT_TRUE(harness.saved.choices.empty());
}

// The failure text comes back through the answer. The sheet stays open, shows the reason, keeps
// what was typed, and leaves Save enabled so the user can try again.
TEST(ItemEditor, AFailedSaveKeepsTheSheetWithWhatWasTypedAndSaysWhy) {
    Harness harness;
    harness.saved.failure = "Could not write the item.";
    auto editor = harness.make(ItemEditorForm::forNewItem(ItemType::login, std::nullopt));
    editor->titleField()->setText("Bank");
    qobject_cast<QLineEdit*>(editor->fieldEditor("password"))->setText("typed secret");
    editor->saveButton()->click();
    EXPECT_EQ(harness.saved.saves, 1);
    EXPECT_EQ(harness.saved.dismissals, 0);
    EXPECT_TRUE(harness.saved.choices.empty()) << "no sync choice is kept for an item that was not";
    EXPECT_FALSE(editor->saveError()->isHidden());
    EXPECT_EQ(editor->saveError()->text(), "Could not write the item.");
    EXPECT_EQ(editor->titleField()->text(), "Bank");
    EXPECT_EQ(qobject_cast<QLineEdit*>(editor->fieldEditor("password"))->text(), "typed secret");
    EXPECT_TRUE(editor->saveButton()->isEnabled());

    // Once the cause is gone the same sheet saves what was typed and closes.
    harness.saved.failure.reset();
    // A second save with no failure closes the sheet, hides the error, and records the sync choice
    // only now.
    editor->saveButton()->click();
    EXPECT_EQ(harness.saved.saves, 2);
    EXPECT_EQ(harness.saved.dismissals, 1);
    EXPECT_EQ(harness.saved.details->fields.at("password"), "typed secret");
    EXPECT_EQ(harness.saved.choices.size(), 1u);
    EXPECT_TRUE(editor->saveError()->isHidden());
}

// The vault writes elsewhere and answers later: meanwhile the sheet stays, Save is off and Return saves nothing
// twice; the answer then closes the sheet or says why it stays. A sheet gone before the answer hears nothing.
TEST(ItemEditor, SaveIsOffUntilTheWriteAnswers) {
    // Answers are parked, so the save stays pending until the test calls the stored answer.
    Harness harness;
    harness.saved.answerLater = true;
    auto editor = harness.make(ItemEditorForm::forNewItem(ItemType::login, std::nullopt));
    editor->titleField()->setText("Bank");
    editor->saveButton()->click();
    EXPECT_EQ(harness.saved.saves, 1);
    EXPECT_FALSE(editor->saveButton()->isEnabled());
    // The Return key and a direct save() while the write is pending both reach the save path; the
    // unchanged count of 1 shows neither started a second save.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(editor.get(), &press);
    editor->save();
    EXPECT_EQ(harness.saved.saves, 1);
    EXPECT_EQ(harness.saved.dismissals, 0);

    // A failure answer re-enables Save and shows the message without closing the sheet.
    std::exchange(harness.saved.answer, {})(QStringLiteral("The vault folder can't be written: Disk full."));
    EXPECT_EQ(harness.saved.dismissals, 0);
    EXPECT_TRUE(editor->saveButton()->isEnabled());
    EXPECT_EQ(editor->saveError()->text(), "The vault folder can't be written: Disk full.");

    editor->saveButton()->click();
    EXPECT_EQ(harness.saved.saves, 2);
    // A success answer closes the sheet and records the one sync choice.
    std::exchange(harness.saved.answer, {})(std::nullopt);
    EXPECT_EQ(harness.saved.dismissals, 1);
    EXPECT_EQ(harness.saved.choices.size(), 1u);

    // The editor is destroyed before its answer arrives. Calling the answer afterwards must not
    // close anything, so dismissals stay at 1.
    editor->saveButton()->click();
    ItemEditor::SaveAnswer late = std::exchange(harness.saved.answer, {});
    editor.reset();
    late(std::nullopt);
    EXPECT_EQ(harness.saved.dismissals, 1);
}

// Key clicks need a shown, active window. In the notes editor, Return and keypad Enter each add a
// newline, giving "one\n\ntwo", and neither saves.
TEST(ItemEditor, ReturnSavesFromLineFieldsButStartsANewLineInMultiLineEditors) {
    Harness harness;
    auto editor = harness.make(ItemEditorForm::forNewItem(ItemType::login, std::nullopt));
    editor->show();
    editor->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(editor.get()));
    editor->titleField()->setText("Bank");
    auto* notes = qobject_cast<QPlainTextEdit*>(editor->fieldEditor("notes"));
    notes->setFocus();
    QTest::keyClicks(notes, "one");
    QTest::keyClick(notes, Qt::Key_Return);
    QTest::keyClick(notes, Qt::Key_Enter, Qt::KeypadModifier);
    QTest::keyClicks(notes, "two");
    EXPECT_EQ(notes->toPlainText(), "one\n\ntwo");
    EXPECT_EQ(harness.saved.saves, 0);

    // Return in a single-line field saves the whole form, notes included, and closes the sheet.
    editor->usernameField()->setFocus();
    QTest::keyClick(editor->usernameField(), Qt::Key_Return);
    ASSERT_EQ(harness.saved.saves, 1);
    EXPECT_EQ(harness.saved.details->fields.at("notes"), "one\n\ntwo");
    EXPECT_EQ(harness.saved.dismissals, 1);
}

// One harness serves both cases: a new item and an existing one.
TEST(ItemEditor, OpensWithTheCursorInTitle) {
    Harness harness;
    for (bool existing : {false, true}) {
        // Hosted as the program hosts it: put in a dialog after it was made.
        QDialog sheet;
        auto editor = harness.make(
            existing ? ItemEditorForm::forExisting(existingItem(ItemType::login), ItemDetails{}, Choice::followCategory)
                     : ItemEditorForm::forNewItem(ItemType::login, std::nullopt));
        // The layout makes the dialog the editor's parent after the editor was built, as the
        // program does.
        auto* layout = new QVBoxLayout(&sheet);
        layout->addWidget(editor.get());
        const bool favorite = editor->form().favorite;
        sheet.open();
        sheet.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet));
        // Focus must land in the title whether the item is new or existing.
        EXPECT_EQ(QApplication::focusWidget(), editor->titleField()) << "existing: " << existing;
        // The typed text starts with a space; the star's state must not change because of it.
        QTest::keyClicks(QApplication::focusWidget(), " x");
        EXPECT_EQ(editor->form().favorite, favorite) << "a space typed first toggled the star";
        // This takes the editor back out of the dialog, so the dialog no longer counts it as a
        // child and the unique_ptr stays its only owner.
        layout->removeWidget(editor.get());
        editor->setParent(nullptr);
    }
}

// The form's single-line fields and its dropdowns make one column: the same left edge and height, and across the
// details the same right edge too; the authenticator key's field is framed as the other fields are.
TEST(ItemEditor, FieldsAndDropdownsLineUpInOneColumn) {
    // The editor is laid out without appearing on screen; processEvents lets the layout settle
    // before geometry is read.
    Harness harness;
    auto editor = harness.make(ItemEditorForm::forExisting(
        existingItem(ItemType::login), ItemDetails(ItemFields{{"password", "secret"}}, {}), Choice::always));
    editor->setAttribute(Qt::WA_DontShowOnScreen);
    editor->show();
    QApplication::processEvents();
    // Converts each control's position into editor coordinates, so widgets nested in different
    // rows can be compared directly.
    const auto place = [&](const QWidget* widget) {
        return QRect(widget->mapTo(editor.get(), QPoint()), widget->size());
    };

    const QRect title = place(editor->titleField());
    const QList<Dropdown*> dropdowns = editor->findChildren<Dropdown*>();
    // Two dropdowns only because sync is configured by default; the first is taken as Category and
    // the second as Sync.
    ASSERT_EQ(dropdowns.size(), 2) << "Category and Sync";
    std::vector<std::pair<std::string, const QWidget*>> details{
        {"Username", editor->usernameField()}, {"Category", dropdowns[0]}, {"Sync", dropdowns[1]}};
    // The user name and both dropdowns must match the title's left edge, right edge and height.
    for (const auto& [name, control] : details) {
        SCOPED_TRACE(name);
        EXPECT_EQ(place(control).left(), title.left());
        EXPECT_EQ(place(control).right(), title.right());
        EXPECT_EQ(place(control).height(), title.height());
    }

    auto* key = qobject_cast<AuthenticatorKeyField*>(editor->fieldEditor("totpSeed"));
    ASSERT_TRUE(key);
    QLineEdit* keyField = key->input()->field();
    EXPECT_TRUE(keyField->hasFrame()) << "the key's field has no frame";
    // The key's field must have the same background colour as the title field, compared as exact
    // RGBA values.
    EXPECT_EQ(keyField->palette().color(QPalette::Base).rgba(),
              editor->titleField()->palette().color(QPalette::Base).rgba());
    std::vector<std::pair<std::string, const QWidget*>> secrets{{"Password", editor->fieldEditor("password")},
                                                                {"Authenticator key", keyField}};
    // For the password and the key, only the left edge and height are compared; their right edges
    // are not checked.
    for (const auto& [name, control] : secrets) {
        SCOPED_TRACE(name);
        EXPECT_EQ(place(control).left(), title.left());
        EXPECT_EQ(place(control).height(), title.height());
    }
}

TEST(ItemEditor, Renderings) {
    // Static because the factories below are lambdas without captures, yet they must reach the
    // harness, and it must outlive the editors they make.
    static Harness harness;
    renderBothAppearances(
        "item-editor-login",
        [] {
            auto form = ItemEditorForm::forExisting(
                existingItem(ItemType::login),
                ItemDetails(ItemFields{{"password", "secret"}, {"notes", "Shared desk"}}, {}), Choice::always);
            // release() hands the raw pointer to renderBothAppearances; the unique_ptr no longer
            // owns the editor.
            return harness.make(form).release();
        },
        [](QWidget* widget, const QImage& picture, const QRect&, bool) {
            EXPECT_TRUE(showsSomething(picture));
            expectEveryLabelShowsItsText(widget);
        });
    renderBothAppearances("item-editor-authenticator-key", [] {
        // Sync is off here, and an imported link fills the key field before the picture is taken.
        auto editor = harness.make(ItemEditorForm::forNewItem(ItemType::login, std::nullopt), false);
        qobject_cast<AuthenticatorKeyField*>(editor->fieldEditor("totpSeed"))
            ->ingest(
                test::readingOf({"otpauth://totp/Example:ann@example.com?secret=JBFHX9CSUMMI2IFV&issuer=Example"}));
        return editor.release();
    });
    // This renders the unreadable-details state, with its notice in place of the fields.
    renderBothAppearances("item-editor-unreadable", [] {
        return harness.make(ItemEditorForm::forExisting(existingItem(ItemType::login), std::nullopt, Choice::never))
            .release();
    });
}

}  // namespace
}  // namespace drovane::test
