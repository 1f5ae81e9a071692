/*
 * Checks the sentences shown for sync items that could not be applied, and for items whose remote
 * copies this computer replaced with its own. Each test runs a table of cases through
 * describeUnapplied, describePublishedOlder or describePublishedOlderBriefly and compares exact
 * strings, so any change of wording in those functions must be copied here. An item with an empty
 * title is one this computer does not hold yet. The sentences count such items rather than name
 * them.
 */
#include <gtest/gtest.h>

#include "Sync/UnappliedItemsText.h"

using namespace drovane;

namespace {

using Reason = UnappliedItem::Reason;

// Gives each item a fresh random UUID, so the expected texts can depend only on the title and the
// reason.
UnappliedItem item(const std::string& title, Reason reason) { return UnappliedItem{UUID::random(), title, reason}; }

TEST(UnappliedItemsText, NamesTheItemsWhatWasWrongAndWhatHappensNext) {
    struct Case {
        const char* name;
        std::vector<UnappliedItem> items;
        QString text;
    };
    // Empty input must give a null QString, not a sentence. The four-item case shows how items are
    // counted: titled items are named in input order, and the two untitled ones collapse into "2
    // this computer does not hold yet". The reasons merge into one clause that reads "damaged or
    // missing", even though the first item is missing.
    const Case cases[] = {
        {"none", {}, QString()},
        {"one damaged",
         {item("Bank", Reason::damaged)},
         QString::fromUtf8("\u201CBank\u201D was not synced: its copy on the remote is damaged. The rest of the vault "
                           "synced. A computer that holds a good copy of it puts that copy back at its next sync.")},
        {"one put back, not held here",
         {item("", Reason::older)},
         QStringLiteral("An item this computer does not hold yet was not synced: its copy on the remote is older than "
                        "the remote vault says (put back from a backup). The rest of the vault synced. A computer "
                        "that holds a good copy of it puts that copy back at its next sync.")},
        {"several, some not held here",
         {item("Bank", Reason::missing), item("Mail", Reason::damaged), item("", Reason::missing),
          item("", Reason::missing)},
         QString::fromUtf8("4 items were not synced (\u201CBank\u201D, \u201CMail\u201D and 2 this computer does not "
                           "hold yet): their copies on the remote are damaged or missing. The rest of the vault "
                           "synced. A computer that holds good copies of them puts those back at its next sync.")},
    };
    // The case name is streamed into the failure message so that a mismatch points at its row.
    for (const Case& c : cases) EXPECT_EQ(describeUnapplied(c.items), c.text) << c.name;
}

// Each item's copy named by what it replaced on the remote, all three named only where the sync that sent it could not
// tell; the heads-up's sentence counts several items and cuts a long title, so it shows whole.
TEST(UnappliedItemsText, NamesTheItemsWhoseOlderCopiesWereSentWhatTheyReplacedAndWhatHappensNext) {
    using Replaced = PublishedOlderCopy::Replaced;
    // Builds a sent older copy with a fresh random UUID, as item() does for unapplied items.
    const auto sent = [](const std::string& title, Replaced replaced) {
        return PublishedOlderCopy{UUID::random(), title, replaced};
    };
    // Too long for the brief text, which keeps its first 39 characters and appends an ellipsis
    // inside the quotes.
    const std::string longTitle = "Bank of the North: joint savings account, opened 2019";
    struct Case {
        const char* name;
        std::vector<PublishedOlderCopy> items;
        // text is the whole message and brief is the heads-up. A null text marks a case whose
        // whole message is not compared.
        QString text, brief;
    };
    // Only the damaged cases expect a whole message that mentions the newer copy the remote vault
    // lists. An unknown reason reads "damaged, missing or put back". With several items, the whole
    // text groups titles under each reason, while the brief one drops the titles and keeps the
    // reasons in the order damaged, missing, older copy.
    const Case cases[] = {
        {"none", {}, QString(), QString()},
        {"one damaged",
         {sent("Bank", Replaced::damaged)},
         QString::fromUtf8("\u201CBank\u201D on the remote was damaged, so this computer put its own copy there. The "
                           "remote vault lists a newer copy: a computer that holds it puts it back at its next sync."),
         QString::fromUtf8("\u201CBank\u201D on the remote was damaged, so this computer put its own copy there.")},
        {"one missing",
         {sent("Bank", Replaced::missing)},
         QString(),
         QString::fromUtf8("\u201CBank\u201D on the remote was missing, so this computer put its own copy there.")},
        {"one put back",
         {sent("Bank", Replaced::olderCopy)},
         QString(),
         QString::fromUtf8("\u201CBank\u201D on the remote was an older copy put back from a backup, so this computer "
                           "put its own copy there.")},
        {"one sent by a sync that stopped",
         {sent("Bank", Replaced::unknown)},
         QString(),
         QString::fromUtf8("\u201CBank\u201D on the remote was damaged, missing or put back, so this computer put its "
                           "own copy there.")},
        {"one with a long title",
         {sent(longTitle, Replaced::damaged)},
         QString(),
         QString::fromUtf8("\u201CBank of the North: joint savings accoun\u2026\u201D on the remote was damaged, so "
                           "this computer put its own copy there.")},
        {"several",
         {sent("Bank", Replaced::damaged), sent("Mail", Replaced::missing), sent("Shop", Replaced::damaged),
          sent("Forum", Replaced::olderCopy)},
         QString::fromUtf8("4 items on the remote were damaged (\u201CBank\u201D and \u201CShop\u201D), missing "
                           "(\u201CMail\u201D) or an older copy put back from a backup (\u201CForum\u201D), so this "
                           "computer put its own copies there. The remote vault lists newer copies: a computer that "
                           "holds them puts them back at its next sync."),
         QStringLiteral("4 items on the remote were damaged, missing or an older copy put back from a backup, so this "
                        "computer put its own copies there.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The whole text is compared only where a case sets one. The brief text is always
        // compared, and empty input must give a null brief.
        if (!c.text.isNull()) EXPECT_EQ(describePublishedOlder(c.items), c.text);
        EXPECT_EQ(describePublishedOlderBriefly(c.items), c.brief);
    }
    // The empty input's whole text is checked separately, and only for emptiness.
    EXPECT_TRUE(describePublishedOlder({}).isEmpty());
    // Unlike the brief form, the whole text must keep the long title uncut.
    const QString whole = describePublishedOlder({sent(longTitle, Replaced::damaged)});
    EXPECT_TRUE(whole.contains(QString::fromStdString(longTitle))) << "the whole text names the whole title";
}

}  // namespace
