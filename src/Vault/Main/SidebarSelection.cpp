/*
 * Named factories set only their own kind's payload. Equality and the hash follow the same rules:
 * payload-less kinds compare by kind alone, and tags go through CanonicalText on both sides. As a
 * result, equal selections hash alike when used as keys in unordered containers.
 */
#include "Main/SidebarSelection.h"

#include "Model/CanonicalText.h"

namespace drovane {

SidebarSelection SidebarSelection::type(ItemType type) {
    SidebarSelection selection(Kind::type);
    selection.itemType_ = type;
    return selection;
}

SidebarSelection SidebarSelection::tag(std::string tag) {
    SidebarSelection selection(Kind::tag);
    selection.tag_ = std::move(tag);
    return selection;
}

SidebarSelection SidebarSelection::category(UUID id) {
    SidebarSelection selection(Kind::category);
    selection.categoryID_ = id;
    return selection;
}

bool SidebarSelection::operator==(const SidebarSelection& other) const {
    if (kind_ != other.kind_) return false;
    switch (kind_) {
        case Kind::type:
            return itemType_ == other.itemType_;
        case Kind::tag:
            return CanonicalText::equal(tag_, other.tag_);
        case Kind::category:
            return categoryID_ == other.categoryID_;
        // home, all, favorites, recent and stale carry no payload, so a matching kind is enough.
        default:
            return true;
    }
}

size_t SidebarSelection::hash() const {
    size_t h = static_cast<size_t>(kind_);
    // Mixes the payload's hash into the kind number, so the same payload under different kinds
    // tends to give different hashes.
    const auto combine = [&h](size_t value) { h ^= value + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
    switch (kind_) {
        case Kind::type:
            combine(std::hash<std::string>()(itemType_.rawValue()));
            break;
        case Kind::tag:
            // Tags that compare equal canonically need the same hash, so the canonical hash is
            // used instead of hashing the raw spelling.
            combine(CanonicalText::hash(tag_));
            break;
        case Kind::category:
            combine(std::hash<UUID>()(categoryID_));
            break;
        default:
            break;
    }
    return h;
}

}  // namespace drovane
