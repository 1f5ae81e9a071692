#include <gtest/gtest.h>

#include "Sync/UnappliedItemsText.h"

using namespace drovane;

namespace {

using Reason = UnappliedItem::Reason;

UnappliedItem item(const std::string& title, Reason reason) { return UnappliedItem{UUID::random(), title, reason}; }

TEST(UnappliedItemsText, NamesTheItemsWhatWasWrongAndWhatHappensNext) {
    struct Case {
        const char* name;
        std::vector<UnappliedItem> items;
        QString text;
    };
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
    for (const Case& c : cases) EXPECT_EQ(describeUnapplied(c.items), c.text) << c.name;
}

TEST(UnappliedItemsText, NamesTheItemsWhoseOlderCopiesWereSentAndWhatHappensNext) {
    EXPECT_EQ(describePublishedOlder({}), QString());
    EXPECT_EQ(
        describePublishedOlder({{UUID::random(), "Bank"}, {UUID::random(), "Mail"}, {UUID::random(), "Shop"}}),
        QString::fromUtf8("3 items (\u201CBank\u201D, \u201CMail\u201D and \u201CShop\u201D) on the remote were "
                          "damaged, missing or put back, so this computer put its own copies there. The remote "
                          "vault lists newer copies: a computer that holds them puts them back at its next sync."));
}

}  // namespace
