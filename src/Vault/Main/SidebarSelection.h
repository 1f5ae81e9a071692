#pragma once
// What the menu column selects and the item list filters by: the Overview page, every item, the favourites, the
// recent items, one kind, one tag, one user category, or the items due for rotation (`stale`: the list the
// Overview's "Rotate soon" card leads to, exactly the items StaleItems::of counts, oldest first). A plain value;
// the window holds it as an optional, and none is shown like `home`.

#include <cstddef>
#include <functional>
#include <string>

#include "Model/ItemType.h"
#include "UUID.h"

namespace drovane {

class SidebarSelection {
  public:
    // In declaration order: the order is part of the hash.
    enum class Kind : uint8_t { home, all, favorites, recent, type, tag, category, stale };

    static SidebarSelection home() { return SidebarSelection(Kind::home); }
    static SidebarSelection all() { return SidebarSelection(Kind::all); }
    static SidebarSelection favorites() { return SidebarSelection(Kind::favorites); }
    static SidebarSelection recent() { return SidebarSelection(Kind::recent); }
    static SidebarSelection stale() { return SidebarSelection(Kind::stale); }
    static SidebarSelection type(ItemType type);
    static SidebarSelection tag(std::string tag);
    static SidebarSelection category(UUID id);

    Kind kind() const { return kind_; }
    // The payloads; each is meaningful only for its own kind (login, "" and the nil UUID otherwise).
    ItemType itemType() const { return itemType_; }
    const std::string& tagName() const { return tag_; }
    const UUID& categoryID() const { return categoryID_; }

    // Same kind and, for the payload kinds, equal payloads; tags compare by canonical equivalence.
    bool operator==(const SidebarSelection& other) const;
    // The kind's number, then the payload (a kind's raw value, a tag's canonical text, a category's UUID).
    size_t hash() const;

  private:
    explicit SidebarSelection(Kind kind) : kind_(kind) {}

    Kind kind_;
    ItemType itemType_ = ItemType::login;
    std::string tag_;
    UUID categoryID_;
};

}  // namespace drovane

template <>
struct std::hash<drovane::SidebarSelection> {
    size_t operator()(const drovane::SidebarSelection& selection) const noexcept { return selection.hash(); }
};
