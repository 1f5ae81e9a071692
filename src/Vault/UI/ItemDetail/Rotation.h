#pragma once
// Which secret the item page's Rotate replaces with a generated password. A generated password can stand in for a
// password or an API key, but not for an SSH private key (that would destroy the key), nor for fields that are not
// secrets (a note, a webhook's address). Pure functions.

#include <QString>
#include <optional>
#include <string>

#include "Model/ItemDetails.h"
#include "Model/ItemType.h"

namespace drovane::ItemDetailRules {

// The length of a rotated secret; it takes digits and symbols.
inline constexpr int64_t rotatedLength = 24;

// The field Rotate replaces for this kind; nullopt when a generated password cannot replace its main secret.
std::optional<std::string> rotatableField(ItemType type);
// The Rotate button's hover help: "Generate a new <label in a sentence>; the old one is kept in history", and for a
// kind that does not rotate because its main secret is a key, why not.
QString rotateHelp(ItemType type);
// The round Rotate button's name: "Rotate " and the field it replaces ("Rotate password"); "Rotate" for a kind that
// has none.
QString rotateName(ItemType type);
// `details` with the rotatable field set to `secret` (added when absent); nullopt for a kind that does not rotate.
std::optional<ItemDetails> rotated(ItemType type, const ItemDetails& details, const std::string& secret);

}  // namespace drovane::ItemDetailRules
