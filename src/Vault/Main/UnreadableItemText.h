#pragma once
// What the program says of an item whose file cannot be read at all: its row in the item list (what is wrong, and
// the file), what a screen reader hears of the row, and the item's page. Nothing else of the item is known. Pure
// functions of their arguments; any thread.

#include <QString>

#include "Store/ItemFileProblem.h"
#include "UUID.h"

namespace drovane::UnreadableItemText {

// The item's file within the vault folder: "items/<UUID>.vitem".
QString fileName(const UUID& id);

// What is wrong, as the row's second line begins: "Its file is damaged", "Its file is missing", "Its file cannot be
// read", "Its file is an older copy".
QString problem(const ItemFileProblem& problem);
// Why the system would not read the file, in a person's words ("permission denied"); empty unless notReadable.
QString reason(const ItemFileProblem& problem);

// The row's second line: problem() and the file, "Its file is damaged: items/<UUID>.vitem".
QString rowLine(const UnreadableItem& item);
// What a screen reader hears of the row after its name, and the row's tooltip: rowLine with the reason of a file the
// system would not read ("Its file cannot be read (permission denied): items/<UUID>.vitem").
QString description(const UnreadableItem& item);

// The page's message under its title: what is wrong with the file, that nothing of the item can be used, and what
// the person can do. The page shows the file's name beneath it, which the message introduces as what it is: a file
// that is there, or for a missing one the name a backup holds it under.
QString pageMessage(const ItemFileProblem& problem);

}  // namespace drovane::UnreadableItemText
