/*
 * Tests RemotePaths: the path built for an item, the strict parsing of an item ID back out of a
 * path, the fixed names of the header, the manifest and the items folder, and the splitting of a
 * path into pieces. Item paths use an upper-case UUID but parse in either case.
 */
#include <gtest/gtest.h>

#include "Sync/RemotePaths.h"

using namespace drovane;

TEST(RemotePaths, ItemPathIsUpperCaseAndParsesBackInEitherCase) {
    auto id = *UUID::parse("0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0");
    const std::string path = RemotePaths::item(id);
    EXPECT_EQ(path, "items/0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0.vitem");
    // 48 = 6 for "items/" + 36 for the UUID + 6 for ".vitem".
    EXPECT_EQ(path.size(), 48u);
    EXPECT_EQ(RemotePaths::itemID(path), id);
    EXPECT_EQ(RemotePaths::itemID("items/0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0.vitem"), id);
}

TEST(RemotePaths, OnlyExactItemPathsNameAnItem) {
    const char* notItems[] = {
        "vault.vhdr",
        "manifest.vman",
        "items/.probe-0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0",
        "items/notes.vitem",
        "items/.vitem",
        "items/sub/0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0.vitem",
        "items/../0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0.vitem",
        "items/0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0.vitem/",
        "items/0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0.VITEM",
        "Items/0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0.vitem",
        "/items/0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0.vitem",
        "items/0F1E2D3C4B5A69788796A5B4C3D2E1F0.vitem",
        "items/{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}.vitem",
        "items/ 0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0.vitem",
        "items/0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0.vitem.vitem",
        "items/",
        "",
    };
    // Every near miss is refused: other folders, a missing or doubled extension, extension case, a
    // UUID without hyphens or in braces, and slashes before or after.
    for (const char* path : notItems) EXPECT_EQ(RemotePaths::itemID(path), std::nullopt) << path;
}

TEST(RemotePaths, FixedNames) {
    EXPECT_EQ(RemotePaths::header, "vault.vhdr");
    EXPECT_EQ(RemotePaths::manifest, "manifest.vman");
    EXPECT_EQ(RemotePaths::itemsPrefix, "items/");
}

// Splits on every '/' and keeps empty pieces, so "/a//b/" gives five pieces and "" gives one empty
// piece.
TEST(RemotePaths, PiecesKeepEmptyOnesAndOnlyDotsAreDotPieces) {
    const std::pair<std::string_view, std::vector<std::string_view>> cases[] = {
        {"", {""}},
        {"a", {"a"}},
        {"items/a.vitem", {"items", "a.vitem"}},
        {"/a//b/", {"", "a", "", "b", ""}},
    };
    for (const auto& [path, pieces] : cases) EXPECT_EQ(RemotePaths::pieces(path), pieces) << path;
    // Only exactly "." and ".." are dot pieces; "..x" or ".probe" are ordinary names.
    for (std::string_view piece : {".", ".."}) EXPECT_TRUE(RemotePaths::isDotPiece(piece)) << piece;
    for (std::string_view piece : {"", "...", ".probe", "..x", "a."})
        EXPECT_FALSE(RemotePaths::isDotPiece(piece)) << piece;
}
