/*
 * Builds the object names of a remote vault, recognises item paths and splits store paths into
 * "/"-separated pieces, as string work alone.
 */
#include "Sync/RemotePaths.h"

namespace drovane::RemotePaths {

std::string item(const UUID& id) { return itemsPrefix + id.uuidString() + itemSuffix; }

std::optional<UUID> itemID(std::string_view path) {
    if (!path.starts_with(itemsPrefix) || !path.ends_with(itemSuffix)) return std::nullopt;
    // With these constants the two checks above already ensure this length; it keeps the
    // subtraction below from underflowing.
    if (path.size() < itemsPrefix.size() + itemSuffix.size()) return std::nullopt;
    return UUID::parse(path.substr(itemsPrefix.size(), path.size() - itemsPrefix.size() - itemSuffix.size()));
}

std::vector<std::string_view> pieces(std::string_view path) {
    std::vector<std::string_view> pieces;
    size_t start = 0;
    for (;;) {
        // When no slash is left the remainder is pushed and the loop ends, so a trailing "/"
        // yields a final empty piece and an empty path yields one empty piece.
        size_t slash = path.find('/', start);
        pieces.push_back(path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
        if (slash == std::string_view::npos) return pieces;
        start = slash + 1;
    }
}

bool isDotPiece(std::string_view piece) { return piece == "." || piece == ".."; }

}  // namespace drovane::RemotePaths
