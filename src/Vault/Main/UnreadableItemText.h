#pragma once
// What the program says of an item whose file cannot be read at all, or that this computer holds no file of: its row
// in the item list (what is wrong, and the file), what a screen reader hears of the row, the item's page, and the
// words other texts (the export's) use for it. Nothing else of the item is known. Pure functions of their arguments;
// any thread.

#include <QString>

#include "Store/ItemFileProblem.h"
#include "UUID.h"

namespace drovane::UnreadableItemText {

// The item's file within the vault folder, and at the remote's root alike: "items/<UUID>.vitem".
QString fileName(const UUID& id);

// What is wrong, as the row's second line begins: "Its file is damaged", "Its file is missing", "Its file cannot be
// read", "Its file is an older copy"; for an item the sync passed over, what is wrong with the copy it could not take:
// "Its remote file is damaged", "Its remote file is missing", "Its remote file is an older copy".
QString problem(const ItemFileProblem& problem);
// Why the system would not read the file, in a person's words ("permission denied"); empty unless notReadable with the
// system's reason.
QString reason(const ItemFileProblem& problem);
// What is wrong, with the system's reason, to follow "its" or "whose" in a sentence of the program's: "file is
// damaged", "file cannot be read (permission denied)", "remote file is missing"; with `several`, to follow "their":
// "files are damaged", "files are older copies". Items alike in these words are alike to the person.
QString whatIsWrong(const ItemFileProblem& problem, bool several = false);

// The row's second line: problem() and the file, "Its file is damaged: items/<UUID>.vitem".
QString rowLine(const UnreadableItem& item);
// What a screen reader hears of the row after its name, and the row's tooltip: rowLine with the reason of a file the
// system would not read ("Its file cannot be read (permission denied): items/<UUID>.vitem").
QString description(const UnreadableItem& item);

// The page's message under its title: what is wrong with the file, that nothing of the item can be used, and what
// the person can do or what brings the item back. The page shows the file's name beneath it, which the message
// introduces as what it is: a file that is there; for a missing one the name a backup holds it under; for one the sync
// passed over, the file on the remote, and the name a backup holds it under only when this computer held it before.
QString pageMessage(const ItemFileProblem& problem);

}  // namespace drovane::UnreadableItemText
