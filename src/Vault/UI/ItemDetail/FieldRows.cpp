/*
 * Turns an item's overview and details into the rows of the fields card, and supplies the names of
 * each row's buttons. fieldRows walks the item kind's field keys in their order and looks each one
 * up in the details' field map. A totpSeed can add two rows: a code row carrying the parsed TOTP,
 * then the seed's own field row.
 */
#include "UI/ItemDetail/FieldRows.h"

#include "Session/FieldLabel.h"
#include "UI/Theme/Theme.h"

namespace drovane::ItemDetailRules {

namespace {

// Keys outside the core's bounds (a period below 1, too many digits) parse but give no code: no row then.
bool givesCodes(const TOTP& totp) { return !totp.code(0).empty(); }

FieldRow fieldRow(QString label, QString value, bool secret, QString key) {
    FieldRow row;
    row.label = std::move(label);
    row.value = std::move(value);
    row.secret = secret;
    row.key = std::move(key);
    return row;
}

}  // namespace

std::vector<FieldRow> fieldRows(const ItemOverview& overview, const ItemDetails& details) {
    std::vector<FieldRow> rows;
    if (overview.username) {
        rows.push_back(fieldRow(QStringLiteral("Username"), QString::fromStdString(*overview.username), false,
                                QStringLiteral("username")));
    }
    for (const std::string& key : overview.type.fieldKeys()) {
        auto found = details.fields.find(key);
        // Missing and empty values are skipped before any parsing, so an empty seed adds neither
        // row.
        if (found == details.fields.end() || found->second.empty()) continue;
        if (key == "totpSeed") {
            std::optional<TOTP> totp = TOTP::parse(found->second);
            // A seed that fails to parse or gives no code still gets its own field row below; only
            // the code row is left out.
            if (totp && givesCodes(*totp)) {
                FieldRow code;
                code.kind = FieldRow::Kind::code;
                code.totp = std::move(totp);
                rows.push_back(std::move(code));
            }
        }
        const QString qkey = QString::fromStdString(key);
        // Secrecy comes from the kind's set of secret keys, and the label from the theme's name
        // for the key.
        rows.push_back(fieldRow(Theme::label(qkey), QString::fromStdString(found->second),
                                ItemType::secretFieldKeys().contains(key), qkey));
    }
    return rows;
}

bool isMultiline(const QString& key) { return key == QLatin1String("notes") || key == QLatin1String("privateKey"); }

QString copyHelp(const QString& label) { return QStringLiteral("Copy ") + FieldLabel::inSentence(label); }
QString copiedHelp(const QString& label) { return label + QStringLiteral(" copied"); }
QString revealHelp(const QString& label, bool revealed) {
    return (revealed ? QStringLiteral("Hide ") : QStringLiteral("Show ")) + FieldLabel::inSentence(label);
}

}  // namespace drovane::ItemDetailRules
