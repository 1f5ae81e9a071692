/*
 * Decides, from the kind's primary secret field, which field Rotate replaces, the button's name
 * and help, and the rotated details. rotateName and rotated both go through rotatableField, while
 * rotateHelp singles out only privateKey.
 */
#include "UI/ItemDetail/Rotation.h"

#include "Session/FieldLabel.h"
#include "UI/Theme/Theme.h"

namespace drovane::ItemDetailRules {

namespace {

// Secrets that a generated password can stand for.
bool replaceableByPassword(const std::string& field) {
    // A field qualifies only when it is among the secret field keys and is not privateKey. For any
    // other primary field, rotatableField returns nullopt.
    return ItemType::secretFieldKeys().contains(field) && field != "privateKey";
}

}  // namespace

std::optional<std::string> rotatableField(ItemType type) {
    const std::string& field = type.primarySecretField();
    if (!replaceableByPassword(field)) return std::nullopt;
    return field;
}

QString rotateHelp(ItemType type) {
    const std::string& field = type.primarySecretField();
    // Only privateKey gets the refusal text; every other kind gets the "Generate a new …" wording
    // built from its field's label.
    if (field == "privateKey") return QStringLiteral("A private key cannot be replaced by a generated password");
    return QStringLiteral("Generate a new ") + FieldLabel::inSentence(Theme::label(QString::fromStdString(field))) +
           QStringLiteral("; the old one is kept in history");
}

QString rotateName(ItemType type) {
    const std::optional<std::string> field = rotatableField(type);
    if (!field) return QStringLiteral("Rotate");
    return QStringLiteral("Rotate ") + FieldLabel::inSentence(Theme::label(QString::fromStdString(*field)));
}

std::optional<ItemDetails> rotated(ItemType type, const ItemDetails& details, const std::string& secret) {
    std::optional<std::string> field = rotatableField(type);
    if (!field) return std::nullopt;
    ItemDetails result = details;
    // operator[] adds the field when the details lack it and overwrites it otherwise; every other
    // field is copied unchanged.
    result.fields[*field] = secret;
    return result;
}

}  // namespace drovane::ItemDetailRules
