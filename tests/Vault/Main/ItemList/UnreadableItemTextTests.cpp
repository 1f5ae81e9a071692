// What the program says of an item whose file cannot be read, or that this computer holds no file of: its row, what a
// screen reader hears, the words other texts use, and its page, for every kind.

#include <gtest/gtest.h>

#include <cerrno>

#include "Main/UnreadableItemText.h"

namespace drovane {
namespace {

using Kind = ItemFileProblem::Kind;
using RemoteCopy = ItemFileProblem::RemoteCopy;

ItemFileProblem passedOver(RemoteCopy copy, bool heldBefore = false) {
    return {.kind = Kind::passedOver, .remoteCopy = copy, .heldBefore = heldBefore};
}

TEST(UnreadableItemText, EachKindSaysWhatIsWrongWithWhichFile) {
    const UUID id = *UUID::parse("0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0");
    const QString file = QStringLiteral("items/0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0.vitem");
    struct Case {
        ItemFileProblem problem;
        QString row;      // the row's words
        QString heard;    // what a screen reader hears of them, with the system's reason
        QString several;  // whatIsWrong of several alike
    };
    const Case cases[] = {
        {{Kind::damaged}, "Its file is damaged", "Its file is damaged", "files are damaged"},
        {{Kind::missing}, "Its file is missing", "Its file is missing", "files are missing"},
        {{Kind::notReadable, EACCES},
         "Its file cannot be read",
         "Its file cannot be read (permission denied)",
         "files cannot be read (permission denied)"},
        {{Kind::notReadable, EISDIR},
         "Its file cannot be read",
         "Its file cannot be read (it is a folder)",
         "files cannot be read (it is a folder)"},
        {{Kind::notReadable}, "Its file cannot be read", "Its file cannot be read", "files cannot be read"},
        {{Kind::olderCopy}, "Its file is an older copy", "Its file is an older copy", "files are older copies"},
        {passedOver(RemoteCopy::damaged), "Its remote file is damaged", "Its remote file is damaged",
         "remote files are damaged"},
        {passedOver(RemoteCopy::missing, true), "Its remote file is missing", "Its remote file is missing",
         "remote files are missing"},
        {passedOver(RemoteCopy::older), "Its remote file is an older copy", "Its remote file is an older copy",
         "remote files are older copies"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.heard.toStdString());
        const UnreadableItem item{id, c.problem};
        EXPECT_EQ(UnreadableItemText::problem(c.problem), c.row);
        EXPECT_EQ(UnreadableItemText::rowLine(item), c.row + ": " + file);
        EXPECT_EQ(UnreadableItemText::description(item), c.heard + ": " + file);
        EXPECT_EQ("Its " + UnreadableItemText::whatIsWrong(c.problem), c.heard);
        EXPECT_EQ(UnreadableItemText::whatIsWrong(c.problem, true), c.several);
    }
}

// An item the sync passed over says so, what was wrong on the remote and what brings it back; it speaks of a backup of
// the vault folder only where this computer held the item before, and of a missing file only then.
TEST(UnreadableItemText, AnItemTheSyncPassedOverSaysSoAndWhatBringsItBack) {
    const QString backup = QStringLiteral("A backup of the vault folder");
    const QString bringsBack = QStringLiteral(
        "A computer that holds a good copy of it puts that copy back at its next sync, and the next sync here takes "
        "it.");
    const struct {
        RemoteCopy copy;
        QString why;
    } copies[] = {{RemoteCopy::damaged, "as its file on the remote is damaged"},
                  {RemoteCopy::missing, "as its file is missing from the remote, though the remote vault lists it"},
                  {RemoteCopy::older, "as its file on the remote is an older copy than the remote vault lists"}};
    for (const auto& c : copies) {
        SCOPED_TRACE(c.why.toStdString());
        const QString neverHeld = UnreadableItemText::pageMessage(passedOver(c.copy));
        EXPECT_TRUE(neverHeld.startsWith("This computer has never held this item: the sync passed it over, " + c.why))
            << neverHeld.toStdString();
        EXPECT_TRUE(neverHeld.contains(bringsBack)) << neverHeld.toStdString();
        EXPECT_FALSE(neverHeld.contains(backup)) << neverHeld.toStdString();
        EXPECT_FALSE(neverHeld.contains("not in the vault folder")) << neverHeld.toStdString();
        EXPECT_TRUE(neverHeld.endsWith(c.copy == RemoteCopy::missing ? "The file the remote vault lists:"
                                                                     : "The file on the remote:"))
            << neverHeld.toStdString();

        const QString heldBefore = UnreadableItemText::pageMessage(passedOver(c.copy, true));
        EXPECT_TRUE(
            heldBefore.startsWith("Its file is not in the vault folder, though the vault lists it, and the "
                                  "sync could not bring it back, " +
                                  c.why))
            << heldBefore.toStdString();
        EXPECT_TRUE(heldBefore.contains(bringsBack)) << heldBefore.toStdString();
        EXPECT_TRUE(heldBefore.endsWith(backup + " may hold the file too, under this name:"))
            << heldBefore.toStdString();
    }
    // A file that went missing here is told as before.
    EXPECT_TRUE(
        UnreadableItemText::pageMessage({Kind::missing}).endsWith(backup + " may hold the file, under this name:"));
}

}  // namespace
}  // namespace drovane
