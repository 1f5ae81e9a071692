#pragma once
// Which rows the fields card of the item page shows, in which order and how each reads: the user name first, then
// the kind's detail fields in their fixed order (empty ones left out), with a live one-time-code row just before a
// usable authenticator key. Pure functions of their arguments; main thread (labels are QStrings).

#include <QString>
#include <optional>
#include <vector>

#include "Crypto/TOTP.h"
#include "Model/ItemDetails.h"
#include "Model/ItemOverview.h"

namespace drovane::ItemDetailRules {

struct FieldRow {
    enum class Kind { field, code };
    Kind kind = Kind::field;
    // A field row: what it shows, the field's text, whether it starts masked, and its key ("username" for the user
    // name).
    QString label;
    QString value;
    bool secret = false;
    QString key;
    // A code row: the parsed authenticator key.
    std::optional<TOTP> totp;
};

// The caption and copied mark of the one-time-code row.
inline const QString oneTimeCodeLabel = QStringLiteral("One-time code");
// What a hidden secret shows, whatever its length: twelve bullets.
inline const QString mask = QString(12, QChar(0x2022));
// The question the tip beside the authenticator key's label answers (its accessible name), and its explanation.
inline const QString authenticatorKeyQuestion = QStringLiteral("What is the authenticator key?");
inline const QString authenticatorKeyTip = QStringLiteral(
    "The secret behind your 6-digit codes. Anyone who has it can make your codes, so keep it hidden. You only need to "
    "copy it to set up another authenticator app.");

// The rows of the card, in order. A user name that is present gets a row even when it is empty; a detail field that
// is absent or empty gets none, nor does a field the kind does not list. A "totpSeed" that parses into a key able to
// give codes adds a code row before its own row.
std::vector<FieldRow> fieldRows(const ItemOverview& overview, const ItemDetails& details);

// Notes and private keys wrap without limit; every other value stops at two lines.
bool isMultiline(const QString& key);
// The names of a row's buttons, each saying what it acts on: "Copy " and the label as it reads in a sentence ("Copy
// password", "Copy API key"); once copied, the label and " copied" ("Password copied"); the eye's "Show password" or,
// while the value shows, "Hide password".
QString copyHelp(const QString& label);
QString copiedHelp(const QString& label);
QString revealHelp(const QString& label, bool revealed);

}  // namespace drovane::ItemDetailRules
