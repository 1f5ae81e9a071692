// The item page over a real vault: its rows, copies through the concealed clipboard, the live code, Rotate and its
// history, Delete, the where-used tiles, and renderings of the page for several kinds of item.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QFontMetricsF>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>
#include <algorithm>
#include <fstream>
#include <map>

#include "AppTest.h"
#include "Crypto/TOTP.h"
#include "Platform/DesktopEntries.h"
#include "SessionRig.h"
#include "Store/VaultStore.h"
#include "Support/TempDir.h"
#include "Sync/SyncCoordinator.h"
#include "UI/Buttons/IconButton.h"
#include "UI/Buttons/PillButton.h"
#include "UI/ItemDetail/CodeDisplay.h"
#include "UI/ItemDetail/CountdownRing.h"
#include "UI/ItemDetail/FieldRowView.h"
#include "UI/ItemDetail/FieldRows.h"
#include "UI/ItemDetail/FieldValueText.h"
#include "UI/ItemDetail/HistoryCard.h"
#include "UI/ItemDetail/ItemDetailView.h"
#include "UI/ItemDetail/OneTimeCodeRow.h"
#include "UI/ItemDetail/UsedInSection.h"
#include "UI/ItemDetail/UsedTile.h"
#include "UI/ItemEditor/ItemSyncButton.h"
#include "UI/QuickAccess/ElidedLabel.h"
#include "UI/Theme/Theme.h"
#include "UI/Theme/WrappingLabel.h"
#include "UI/Tips/InfoTip.h"

using namespace drovane;

namespace {

// RFC 6238's SHA-1 key in Base32.
const std::string rfcSeed = "GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ";
// The start of a 30-second step: 2026-12-12 12:00 UTC.
constexpr Timestamp stepStart = 1797076800;

class ItemPage : public testing::Test {
  protected:
    ItemPage() {
        std::filesystem::create_directories(applicationsFolder());
        std::ofstream(applicationsFolder() / "org.example.Editor.desktop")
            << "[Desktop Entry]\nType=Application\nName=Example Editor\n";
    }

    std::filesystem::path applicationsFolder() const { return desktop_.path() / "applications"; }

    // Saves an item through the session and returns it as the session lists it.
    ItemOverview add(ItemType type, const std::string& title, std::optional<std::string> username, ItemFields fields,
                     std::vector<std::string> urls = {}, std::vector<std::string> bundleIDs = {},
                     std::vector<std::string> tags = {}) {
        ItemOverview overview(UUID::random(), type, title, std::move(username), std::move(urls), std::move(bundleIDs),
                              std::move(tags), std::nullopt, false, stepStart - 86400, stepStart - 86400);
        session.save(overview, ItemDetails(std::move(fields), {}));
        return listed(overview.id());
    }

    ItemOverview listed(const UUID& id) {
        auto found = std::ranges::find(session.items(), id, &ItemOverview::id);
        if (found == session.items().end()) throw std::runtime_error("the item is not listed");
        return *found;
    }

    // A page for the item, loaded.
    std::unique_ptr<ItemDetailView> page(const ItemOverview& overview) {
        auto view = std::make_unique<ItemDetailView>(overview, services(), [this] { ++edits; });
        view->resize(640, 720);
        rig.time.runDue();
        return view;
    }

    ItemPageServices services() {
        return {.session = session,
                .clipboard = clipboard,
                .settings = rig.settings,
                .scheduler = rig.time,
                .applications = applications,
                .clock = [this] { return wallStart + rig.time.now(ClockKind::continuous) - clockOrigin; },
                .openAddress = [this](const QString& address) { opened.push_back(address); }};
    }

    test::SessionRig rig;
    VaultSession& session = rig.startUnlocked();
    Clipboard clipboard{rig.fakeClipboard, rig.time};
    test::TempDir desktop_;
    DesktopEntries applications{{applicationsFolder().string()}};
    Timestamp wallStart = stepStart + 23;  // 7 seconds left in the step
    double clockOrigin = rig.time.now(ClockKind::continuous);
    std::vector<QString> opened;
    int edits = 0;
};

std::vector<QString> labels(const ItemDetailView& view) {
    std::vector<QString> result;
    for (FieldRowView* row : view.fieldRowViews()) result.push_back(row->row().label);
    return result;
}

FieldRowView* rowFor(const ItemDetailView& view, const QString& key) {
    for (FieldRowView* row : view.fieldRowViews())
        if (row->row().key == key) return row;
    return nullptr;
}

}  // namespace

TEST_F(ItemPage, ShowsHeaderAndDatesUntilTheDetailsAreLoaded) {
    const ItemOverview login = add(ItemType::login, "Mail", "ada", {{"password", "pw"}}, {}, {}, {"home", "work"});
    ItemDetailView view(login, services(), {});
    EXPECT_FALSE(view.details());
    EXPECT_FALSE(view.loadError());
    EXPECT_TRUE(view.fieldRowViews().empty());
    const QStringList meta = view.metaTexts();
    ASSERT_EQ(meta.size(), 3);
    EXPECT_TRUE(meta[0].startsWith("Created "));
    EXPECT_TRUE(meta[1].startsWith("Updated "));
    EXPECT_EQ(meta[2], "#home #work");
    rig.time.runDue();
    EXPECT_TRUE(view.details());
}

TEST_F(ItemPage, LoginShowsItsRowsInOrderMaskedUntilRevealed) {
    const std::string longSecret(300, 'x');
    const ItemOverview login = add(ItemType::login, "Mail", "ada",
                                   {{"notes", "line one\nline two\nline three"},
                                    {"totpSeed", rfcSeed},
                                    {"password", longSecret},
                                    {"color", "red"}});
    auto view = page(login);
    EXPECT_EQ(labels(*view), (std::vector<QString>{"Username", "Password", "Authenticator key", "Notes"}));
    // The code row sits between the password and the authenticator key.
    QWidget* code = view->codeRow();
    ASSERT_TRUE(code);
    auto* layout = code->parentWidget()->layout();
    EXPECT_LT(layout->indexOf(rowFor(*view, "password")), layout->indexOf(code));
    EXPECT_LT(layout->indexOf(code), layout->indexOf(rowFor(*view, "totpSeed")));

    FieldRowView* password = rowFor(*view, "password");
    EXPECT_EQ(password->valueText()->text(), QString(12, QChar(0x2022)));
    EXPECT_EQ(rowFor(*view, "username")->valueText()->text(), "ada");
    EXPECT_FALSE(rowFor(*view, "username")->revealButton());
    EXPECT_EQ(password->revealButton()->help(), "Show password");
    QTest::mouseClick(password->revealButton(), Qt::LeftButton);
    EXPECT_EQ(password->valueText()->text(), QString::fromStdString(longSecret));
    // Set in a font whose every character takes the same room, which is what a person needs to count them (not
    // fontconfig's flag for it: Noto Sans Mono has equal advances without it).
    const QFontMetricsF revealed(password->valueText()->font());
    EXPECT_EQ(revealed.horizontalAdvance("iiii"), revealed.horizontalAdvance("MMMM"));
    EXPECT_EQ(revealed.horizontalAdvance("...."), revealed.horizontalAdvance("WWWW"));
    EXPECT_EQ(password->revealButton()->help(), "Hide password");
    // Only the authenticator key's label carries the tip; notes and a revealed secret wrap without limit, other
    // values (a masked secret too) stop at 2 lines.
    for (FieldRowView* row : view->fieldRowViews())
        EXPECT_EQ(row->findChildren<InfoTip*>().size(), row->row().key == "totpSeed" ? 1 : 0);
    EXPECT_EQ(rowFor(*view, "notes")->valueText()->lineLimit(), 0);
    EXPECT_EQ(password->valueText()->lineLimit(), 0);
    EXPECT_EQ(rowFor(*view, "username")->valueText()->lineLimit(), 2);
    QTest::mouseClick(password->revealButton(), Qt::LeftButton);
    EXPECT_EQ(password->valueText()->lineLimit(), 2);
}

// What a screen reader says for each round button, the tip and the history's Copy: what it does to which value, never
// a bare verb that leaves the value to be guessed from the row around it.
TEST_F(ItemPage, EveryIconButtonIsNamedForWhatItActsOn) {
    const ItemOverview login = add(ItemType::login, "Mail", "ada",
                                   {{"password", "hunter2"}, {"totpSeed", rfcSeed}, {"notes", "The old account"}});
    ItemDetails details = session.store()->details(login.id());
    details.fields["password"] = "hunter3";
    session.save(login, details);
    auto view = page(listed(login.id()));
    ASSERT_TRUE(view->historyCard());
    const auto nameOf = [](QWidget* widget) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
        return accessible ? accessible->text(QAccessible::Name) : QString();
    };
    std::map<QString, QString> expected = {
        {"username copy", "Copy username"},
        {"password copy", "Copy password"},
        {"password eye", "Show password"},
        {"totpSeed copy", "Copy authenticator key"},
        {"totpSeed eye", "Show authenticator key"},
        {"totpSeed tip", "What is the authenticator key?"},
        {"notes copy", "Copy notes"},
        {"code copy", "Copy one-time code"},
        {"rotate", "Rotate password"},
        {"edit", "Edit item"},
        {"delete", "Delete item"},
        {"history copy", HistoryCard::copyName(QStringLiteral("Password"), view->historyCard()->dateTexts().front())},
    };
    std::map<QString, QString> named;
    for (FieldRowView* row : view->fieldRowViews()) {
        named[row->row().key + " copy"] = nameOf(row->copyButton());
        if (row->revealButton()) named[row->row().key + " eye"] = nameOf(row->revealButton());
        for (InfoTip* tip : row->findChildren<InfoTip*>()) named[row->row().key + " tip"] = nameOf(tip);
    }
    for (IconButton* button : view->codeRow()->findChildren<IconButton*>()) named["code copy"] = nameOf(button);
    named["rotate"] = nameOf(view->rotateIcon());
    named["edit"] = nameOf(view->editIcon());
    named["delete"] = nameOf(view->deleteButton());
    named["history copy"] = nameOf(view->historyCard()->copyButtons().front());
    EXPECT_EQ(named, expected);
    EXPECT_TRUE(named["history copy"].startsWith("Copy the password replaced on "))
        << named["history copy"].toStdString();

    // Each says what it does now: the eye once the value shows, the copy once it is done.
    FieldRowView* password = rowFor(*view, "password");
    QTest::mouseClick(password->revealButton(), Qt::LeftButton);
    EXPECT_EQ(nameOf(password->revealButton()), "Hide password");
    QTest::mouseClick(password->copyButton(), Qt::LeftButton);
    EXPECT_EQ(nameOf(password->copyButton()), "Password copied");
}

// What a screen reader reads of each value on the page: the field's name with what it holds, so "zed@example.com" is
// read as the username's; a hidden secret is read as the mask it shows, and the one-time code with its name.
TEST_F(ItemPage, EveryValueIsReadWithItsFieldsName) {
    const ItemOverview login = add(ItemType::login, "Mail", "zed@example.com",
                                   {{"password", "hunter2"}, {"totpSeed", rfcSeed}, {"notes", "The old account"}});
    auto view = page(login);
    const auto read = [](QWidget* widget) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
        EXPECT_TRUE(accessible);
        if (!accessible) return std::pair<QString, QString>();
        QAccessibleTextInterface* text = accessible->textInterface();
        return std::pair{accessible->text(QAccessible::Name),
                         text ? text->text(0, text->characterCount()) : accessible->text(QAccessible::Value)};
    };
    std::map<QString, std::pair<QString, QString>> values;
    for (FieldRowView* row : view->fieldRowViews()) values[row->row().key] = read(row->valueText());
    const std::map<QString, std::pair<QString, QString>> expected = {
        {"username", {"Username", "zed@example.com"}},
        {"password", {"Password", ItemDetailRules::mask}},
        {"totpSeed", {"Authenticator key", ItemDetailRules::mask}},
        {"notes", {"Notes", "The old account"}},
    };
    EXPECT_EQ(values, expected);

    // The code's label, beside the caption "One-time code".
    QLabel* shownCode = nullptr;
    for (QLabel* label : view->codeRow()->findChildren<QLabel*>())
        if (label->text() != ItemDetailRules::oneTimeCodeLabel) shownCode = label;
    ASSERT_TRUE(shownCode);
    ASSERT_EQ(shownCode->text().size(), 7) << "the six digits in two groups";
    EXPECT_EQ(read(shownCode).first, ItemDetailRules::oneTimeCodeLabel + " " + shownCode->text());
}

TEST_F(ItemPage, CopyPutsTheFullValueOnTheClipboardConcealedWithTheMarkForOneAndAHalfSeconds) {
    rig.settings.setClipboardSeconds(5);
    const ItemOverview login = add(ItemType::login, "Mail", "ada", {{"password", "hunter2"}});
    auto view = page(login);
    FieldRowView* password = rowFor(*view, "password");
    FieldRowView* username = rowFor(*view, "username");
    QTest::mouseClick(password->copyButton(), Qt::LeftButton);
    EXPECT_EQ(rig.fakeClipboard.text, "hunter2");  // copied while masked
    EXPECT_TRUE(rig.fakeClipboard.concealed);
    EXPECT_EQ(password->copyButton()->icon(), Codicon::check);
    EXPECT_EQ(password->copyButton()->help(), "Password copied");
    EXPECT_EQ(password->copyButton()->tint(), Theme::green());

    rig.time.advance(1);
    QTest::mouseClick(username->copyButton(), Qt::LeftButton);
    EXPECT_EQ(rig.fakeClipboard.text, "ada");
    EXPECT_EQ(password->copyButton()->icon(), Codicon::copy);
    EXPECT_EQ(password->copyButton()->help(), "Copy password");
    EXPECT_EQ(username->copyButton()->icon(), Codicon::check);
    rig.time.advance(0.6);  // the password's wait ends and leaves the user name's mark
    EXPECT_EQ(username->copyButton()->icon(), Codicon::check);
    rig.time.advance(0.9);
    EXPECT_EQ(username->copyButton()->icon(), Codicon::copy);
    // "clipboardSeconds" as the settings hold it at the copy: 5 s after the user name's copy the clipboard is empty.
    rig.time.advance(3.4);
    EXPECT_EQ(rig.fakeClipboard.text, "ada");
    rig.time.advance(0.2);
    EXPECT_EQ(rig.fakeClipboard.text, "");
}

TEST_F(ItemPage, CodeRowShowsTheCoresCodeAndTurnsItsRingAtFiveSeconds) {
    const ItemOverview login = add(ItemType::login, "Mail", std::nullopt, {{"totpSeed", rfcSeed}});
    const TOTP totp = *TOTP::parse(rfcSeed);
    auto view = page(login);
    OneTimeCodeRow* code = view->codeRow();
    ASSERT_TRUE(code);
    struct Step {
        double advance;
        int64_t remaining;
        bool warning;
    };
    const Step steps[] = {{0, 7, false}, {1, 6, false}, {1, 5, true}, {4, 1, true}, {1, 30, false}};
    double elapsed = 0;
    for (const Step& step : steps) {
        rig.time.advance(step.advance);
        elapsed += step.advance;
        SCOPED_TRACE(elapsed);
        const std::string expected = totp.code(wallStart + elapsed);
        EXPECT_EQ(code->code().toStdString(), expected);
        EXPECT_EQ(code->codeLabel()->text(), ItemDetailRules::groupedCode(QString::fromStdString(expected)));
        EXPECT_EQ(code->codeLabel()->text().size(), 7);
        EXPECT_EQ(code->ring()->remaining(), step.remaining);
        EXPECT_DOUBLE_EQ(code->ring()->fraction(), step.remaining / 30.0);
        EXPECT_EQ(code->ring()->arcColor(), step.warning ? Theme::orange() : ItemDetailRules::ringBlue());
    }
    EXPECT_NE(totp.code(wallStart), totp.code(wallStart + elapsed));  // the last step crossed into a new period

    QTest::mouseClick(code->copyButton(), Qt::LeftButton);
    EXPECT_EQ(rig.fakeClipboard.text.toStdString(), totp.code(wallStart + elapsed));  // without the blank
    EXPECT_TRUE(rig.fakeClipboard.concealed);
    EXPECT_EQ(code->copyButton()->icon(), Codicon::check);
}

TEST_F(ItemPage, RotateSavesANewPasswordAndTheHistoryHoldsTheOldOne) {
    const ItemOverview login = add(ItemType::login, "Mail", "ada", {{"password", "old-password"}});
    auto view = page(login);
    EXPECT_FALSE(view->historyCard());
    QTest::mouseClick(rowFor(*view, "password")->revealButton(), Qt::LeftButton);
    ASSERT_TRUE(view->rotatePill()->isEnabled());
    EXPECT_EQ(view->rotatePill()->toolTip(), "Generate a new password; the old one is kept in history");
    rig.sync().calls.clear();
    QTest::mouseClick(view->rotatePill(), Qt::LeftButton);
    rig.time.runDue();

    const std::string rotated = view->details()->fields.at("password");
    EXPECT_EQ(rotated.size(), 24u);
    EXPECT_NE(rotated, "old-password");
    EXPECT_EQ(session.store()->details(login.id()).fields.at("password"), rotated);
    EXPECT_EQ(rig.sync().calls, std::vector<std::string>{"request item saved 2"});
    // Still revealed after the reload of the same item.
    EXPECT_EQ(rowFor(*view, "password")->valueText()->text(), QString::fromStdString(rotated));
    ASSERT_TRUE(view->historyCard());
    ASSERT_EQ(view->historyCard()->copyButtons().size(), 1u);
    for (QLabel* label : view->historyCard()->findChildren<QLabel*>())
        EXPECT_FALSE(label->text().contains("old-password"));
    QTest::mouseClick(view->historyCard()->copyButtons()[0], Qt::LeftButton);
    EXPECT_EQ(rig.fakeClipboard.text, "old-password");
    EXPECT_TRUE(rig.fakeClipboard.concealed);
}

TEST_F(ItemPage, DetailsThatChangeUnderTheSameOverviewShowAtTheNextReload) {
    // A sync's merge keeps the overview and time of the edit that won (here with the "conflict" tag of an earlier
    // merge) and may still change the details: the listed overview stays as it was.
    const ItemOverview login = add(ItemType::login, "Mail", "ada", {{"password", "mine"}}, {}, {}, {"conflict"});
    auto view = page(login);
    EXPECT_FALSE(view->historyCard());
    session.store()->save(login, ItemDetails({{"password", "theirs"}}, {}), false);
    session.reload();
    rig.time.runDue();
    ASSERT_EQ(listed(login.id()), login);
    EXPECT_EQ(view->details()->fields.at("password"), "theirs");
    ASSERT_TRUE(view->historyCard());
    ASSERT_EQ(view->historyCard()->copyButtons().size(), 1u);
    QTest::mouseClick(view->historyCard()->copyButtons()[0], Qt::LeftButton);
    EXPECT_EQ(rig.fakeClipboard.text, "mine");

    // A reload that changed nothing leaves the page as it is.
    HistoryCard* shown = view->historyCard();
    session.reload();
    rig.time.runDue();
    EXPECT_EQ(view->historyCard(), shown);
}

TEST_F(ItemPage, RotateIsOfferedOnlyWhereAGeneratedPasswordCanReplaceTheSecret) {
    const ItemOverview ssh =
        add(ItemType::sshKey, "Server", std::nullopt,
            {{"privateKey", "-----BEGIN OPENSSH PRIVATE KEY-----\nabc\n"}, {"publicKey", "ssh-ed25519 AAAA"}});
    const ItemOverview note = add(ItemType::secureNote, "Note", std::nullopt, {{"notes", "text"}});
    const ItemOverview empty = add(ItemType::login, "Empty", std::nullopt, {});
    for (const ItemOverview& item : {ssh, note}) {
        auto view = page(item);
        SCOPED_TRACE(item.title);
        EXPECT_FALSE(view->rotatePill()->isEnabled());
        EXPECT_FALSE(view->rotateIcon()->isEnabled());
        const ItemDetails before = session.store()->details(item.id());
        view->rotate();
        rig.time.runDue();
        EXPECT_EQ(session.store()->details(item.id()), before);
    }
    // A login without a password rotates to a new one.
    auto view = page(empty);
    ASSERT_TRUE(view->canRotate());
    view->rotate();
    rig.time.runDue();
    EXPECT_EQ(session.store()->details(empty.id()).fields.at("password").size(), 24u);
}

TEST_F(ItemPage, WebsiteTilesOpenTheirAddressesAsWrittenAndApplicationsShowTheirNames) {
    const ItemOverview login =
        add(ItemType::login, "Mail", "ada", {{"password", "pw"}},
            {"login.example.com/path", "ftp://files.example.org/pub"}, {"org.example.Editor.desktop", "unknown.app"});
    auto view = page(login);
    ASSERT_TRUE(view->usedInSection());
    const std::vector<UsedTile*> tiles = view->usedInSection()->tiles();
    ASSERT_EQ(tiles.size(), 4u);
    std::vector<QString> titles;
    for (UsedTile* tile : tiles) titles.push_back(tile->title());
    EXPECT_EQ(titles, (std::vector<QString>{"example.com", "example.org", "Example Editor", "unknown.app"}));
    EXPECT_EQ(tiles[0]->toolTip(), "login.example.com/path");
    for (UsedTile* tile : tiles) QTest::mouseClick(tile, Qt::LeftButton);
    EXPECT_EQ(opened, (std::vector<QString>{"https://login.example.com/path", "ftp://files.example.org/pub"}));
    for (UsedTile* tile : tiles) {
        test::sendEnter(tile);
        EXPECT_EQ(tile->isHot(), tile == tiles[0] || tile == tiles[1]) << tile->title().toStdString();
        test::sendLeave(tile);
    }

    const ItemOverview plain = add(ItemType::secureNote, "Note", std::nullopt, {{"notes", "n"}});
    EXPECT_FALSE(page(plain)->usedInSection());
}

TEST_F(ItemPage, WithoutAnOpenVaultShowsTheLockedErrorAndNoFields) {
    const ItemOverview login = add(ItemType::login, "Mail", "ada", {{"password", "pw"}});
    session.lock();
    auto view = page(login);
    EXPECT_FALSE(view->details());
    ASSERT_TRUE(view->errorLabel());
    EXPECT_EQ(view->errorLabel()->text(), "The vault is locked.");
    EXPECT_TRUE(view->fieldRowViews().empty());
    EXPECT_FALSE(view->rotatePill()->isEnabled());
    EXPECT_EQ(view->metaTexts().size(), 2);
}

TEST_F(ItemPage, UnreadableDetailsShowTheCoresMessage) {
    const ItemOverview login = add(ItemType::login, "Mail", "ada", {{"password", "pw"}});
    rig.spoilDetails(login.id());
    auto view = page(login);
    ASSERT_TRUE(view->errorLabel());
    EXPECT_FALSE(view->errorLabel()->text().isEmpty());
    EXPECT_TRUE(view->fieldRowViews().empty());
}

TEST_F(ItemPage, DeleteAsksFirstAndThenLeavesATombstone) {
    const ItemOverview login = add(ItemType::login, "Mail", "ada", {{"password", "pw"}});
    auto view = page(login);
    view->show();
    QTest::mouseClick(view->deleteButton(), Qt::LeftButton);
    QMessageBox* confirmation = view->deleteConfirmation();
    ASSERT_TRUE(confirmation);
    EXPECT_EQ(confirmation->text(), "Delete \u201CMail\u201D?");
    EXPECT_EQ(confirmation->informativeText(),
              "The item and its secrets are deleted here and on every computer this vault syncs with.");
    confirmation->button(QMessageBox::Cancel)->click();
    EXPECT_EQ(session.items().size(), 1u);

    rig.sync().calls.clear();
    view->confirmDelete();
    confirmation = view->deleteConfirmation();
    ASSERT_TRUE(confirmation);
    QAbstractButton* remove = nullptr;
    for (QAbstractButton* button : confirmation->buttons())
        if (confirmation->buttonRole(button) == QMessageBox::DestructiveRole) remove = button;
    ASSERT_TRUE(remove);
    EXPECT_EQ(remove->text(), "Delete");
    remove->click();
    EXPECT_TRUE(session.items().empty());
    EXPECT_EQ(rig.sync().calls, std::vector<std::string>{"request item deleted 2"});
}

TEST_F(ItemPage, ALongTitleInANarrowPaneTakesTwoLinesThenEndsInAnEllipsisBesideTheActions) {
    const std::pair<const char*, bool> cases[] = {
        {"Example Mail of the whole family", false},
        {"Example Mail of the whole family, the grandparents, the cousins and the neighbours next door", true},
    };
    for (const auto& [text, cut] : cases) {
        SCOPED_TRACE(text);
        const ItemOverview login = add(ItemType::login, text, "ada", {{"password", "pw"}});
        auto view = page(login);
        view->show();
        view->resize(480, 600);  // narrow, yet with room for about 20 characters a line beside the icons
        QCoreApplication::processEvents();
        WrappingLabel* title = view->titleLabel();
        EXPECT_EQ(title->text(), text);
        EXPECT_EQ(title->shownText().endsWith(QChar(0x2026)), cut) << title->shownText().toStdString();
        if (!cut) {
            EXPECT_EQ(title->shownText(), text);
        }
        const int lineHeight = QFontMetrics(title->font()).height();
        EXPECT_GE(title->height(), 2 * lineHeight);
        EXPECT_LT(title->height(), 3 * lineHeight);
        const int titleRight = title->mapTo(view.get(), QPoint(title->width(), 0)).x();
        EXPECT_LE(titleRight, view->rotateIcon()->mapTo(view.get(), QPoint(0, 0)).x());
    }
}

TEST_F(ItemPage, NarrowPaneTurnsTheLabelledActionsIntoIcons) {
    const ItemOverview login = add(ItemType::login, "Mail", "ada", {{"password", "pw"}});
    auto view = page(login);
    view->show();
    EXPECT_TRUE(view->showsLabelledActions());
    view->resize(300, 600);
    QCoreApplication::processEvents();
    EXPECT_FALSE(view->showsLabelledActions());
    QTest::mouseClick(view->editIcon(), Qt::LeftButton);
    EXPECT_EQ(edits, 1);
}

TEST_F(ItemPage, Renderings) {
    wallStart = now();  // "Updated" reads as it would right after saving
    const ItemOverview login = add(ItemType::login, "Example Mail", "ada@example.com",
                                   {{"password", "correct-horse-battery"},
                                    {"totpSeed", rfcSeed},
                                    {"notes", "Recovery codes are in the safe.\nSecond line of notes."}},
                                   {"mail.example.com", "https://accounts.example.co.uk/login"},
                                   {"org.example.Editor.desktop"}, {"home", "work"});
    const ItemOverview note = add(ItemType::secureNote, "Wi-Fi at the cabin", std::nullopt,
                                  {{"notes", "Network: cabin-5G\nPassword is on the router.\nGuest network: off."}});
    const ItemOverview ssh = add(ItemType::sshKey, "Build server", "deploy",
                                 {{"privateKey",
                                   "-----BEGIN OPENSSH PRIVATE KEY-----\nb3BlbnNzaC1rZXktdjEAAAAA\n"
                                   "-----END OPENSSH PRIVATE KEY-----"},
                                  {"publicKey", "ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIG deploy@build"},
                                  {"host", "build.example.net"}});
    ItemOverview history =
        add(ItemType::apiKey, "Payments API", std::nullopt,
            {{"apiKey", "sk_live_first"}, {"secret", "whsec_first"}, {"endpoint", "https://api.example.com"}},
            {"https://dashboard.example.com", "ftp://files.example.org"}, {"unknown.app"});
    session.save(
        history,
        ItemDetails({{"apiKey", "sk_live_second"}, {"secret", "whsec_second"}, {"endpoint", "https://api.example.com"}},
                    {}));
    history = listed(history.id());

    const std::pair<const char*, ItemOverview> pages[] = {{"item-page-login", login},
                                                          {"item-page-note", note},
                                                          {"item-page-ssh-key", ssh},
                                                          {"item-page-history", history}};
    for (const auto& [name, overview] : pages) {
        SCOPED_TRACE(name);
        test::renderBothAppearances(
            name,
            [&, overview = overview] {
                auto* view = new ItemDetailView(overview, services(), {});
                view->setFixedSize(640, 760);
                rig.time.runDue();
                return view;
            },
            [](QWidget* content, const QImage& picture, const QRect&, bool) {
                EXPECT_TRUE(test::showsSomething(picture));
                auto* view = static_cast<ItemDetailView*>(content);
                EXPECT_TRUE(view->details());
            });
    }
}

namespace {

// The item page beside the session's real synchroniser.
class ItemPageWithSync : public testing::Test {
  protected:
    ItemPageWithSync() {
        rig.makeVault(rig.defaultVault());
        sync = &rig.startWithCoordinator();
        rig.unlock();
    }

    test::SessionRig rig;
    SyncCoordinator* sync = nullptr;
    Clipboard clipboard{rig.fakeClipboard, rig.time};
    DesktopEntries applications{{}};
    test::TempDir remote;
};

}  // namespace

TEST_F(ItemPageWithSync, ASyncMethodSavedWhileThePageShowsGetsItsButtonARoomOfItsOwn) {
    VaultSession& session = rig.session();
    const ItemOverview saved(UUID::random(), ItemType::login, "Example Mail", "ada", {}, {}, {}, std::nullopt, false,
                             stepStart, stepStart);
    session.save(saved, ItemDetails({{"password", "pw"}}, {}));
    ItemDetailView view(session.items().front(),
                        {.session = session,
                         .clipboard = clipboard,
                         .settings = rig.settings,
                         .scheduler = rig.time,
                         .applications = applications,
                         .sync = sync},
                        [] {});
    view.resize(640, 600);
    view.show();
    rig.time.runDue();
    QCoreApplication::processEvents();
    ASSERT_FALSE(view.syncButton());
    ASSERT_TRUE(view.showsLabelledActions());

    sync->apply(RemoteConfig::folder(remote.path()), std::nullopt, false);
    QCoreApplication::processEvents();
    ASSERT_TRUE(view.syncButton());
    // Every action keeps the width it asks for: none is squeezed under its neighbours.
    QWidget* form = view.syncButton()->parentWidget();
    for (QWidget* action : form->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (action->isVisible()) {
            EXPECT_GE(action->width(), action->sizeHint().width()) << action->metaObject()->className();
        }
    }
}

// The choice between labelled and icon actions once followed the header's own width, which the choice changes, and
// at the default window size fed on itself until the stack ran out. Pixel by pixel across the width where the form
// turns, with a category on the page: the form follows the pane's width alone, whether the scroll bar shows or not,
// turns at most once per resize, and once narrowed past the turn the labels come back only with room to spare.
TEST_F(ItemPage, TheActionFormFollowsThePaneWidthAloneAcrossTheTurn) {
    const UUID work = *session.saveCategory(std::nullopt, QStringLiteral("Work"), QStringLiteral("briefcase"),
                                            QStringLiteral("blue"));
    ItemOverview overview(UUID::random(), ItemType::login, "Mail of the family", "ada", {"https://mail.example.com"},
                          {}, {"home"}, work, false, stepStart - 86400, stepStart - 86400);
    session.save(overview, ItemDetails({{"password", "pw"}, {"notes", "The old account."}}, {}));
    auto view = page(listed(overview.id()));
    view->show();
    QCoreApplication::processEvents();
    auto* forms = view->findChild<QStackedWidget*>();
    auto* scroll = view->findChild<QScrollArea*>();
    ASSERT_TRUE(forms && scroll);
    int turns = 0;
    QObject::connect(forms, &QStackedWidget::currentChanged, [&] { ++turns; });
    const auto formAt = [&](QSize size) {
        turns = 0;
        view->resize(size);
        QCoreApplication::processEvents();
        EXPECT_LE(turns, 1) << size.width() << "x" << size.height();
        return view->showsLabelledActions();
    };

    // Widening from icons: the first width with labels, with the bar (short pane) and without (tall pane); coarse
    // steps find the turn, then pixel by pixel across it.
    const int tall = 2000;
    const int shortHeight = 200;
    const auto turnAt = [&](int height) -> std::optional<int> {
        formAt({300, height});
        int from = 300;
        while (from <= 900 && !formAt({from + 16, height})) from += 16;
        formAt({from, height});
        for (int width = from; width <= from + 16; ++width)
            if (formAt({width, height})) return width;
        return std::nullopt;
    };
    const std::optional<int> turnTall = turnAt(tall);
    const std::optional<int> turnShort = turnAt(shortHeight);
    ASSERT_TRUE(scroll->verticalScrollBar()->isVisible());
    ASSERT_TRUE(turnTall && turnShort);
    EXPECT_EQ(*turnTall, *turnShort) << "the scroll bar moved the choice";

    // At the turn, the bar coming and going leaves the form alone.
    EXPECT_TRUE(formAt({*turnTall, tall}));
    EXPECT_TRUE(formAt({*turnTall, shortHeight}));
    EXPECT_TRUE(formAt({*turnTall, tall}));

    // Narrowing: the labels stay down to where they fit, then give way; a pixel back does not bring them again.
    int narrowest = *turnTall;
    while (narrowest > 300 && formAt({narrowest - 1, tall})) --narrowest;
    EXPECT_LT(narrowest, *turnTall);
    EXPECT_FALSE(formAt({narrowest, tall}));
    EXPECT_FALSE(formAt({narrowest + 1, tall}));
}
