#pragma once
// The published members of the logic's objects emit their change signal only for a real change:
//
//     void Thing::setStatus(Status status) {
//         if (assignIfChanged(status_, std::move(status))) emit statusChanged();
//     }

#include <utility>

namespace drovane {

// Stores `value` in `member` unless they are equal; true when the member changed.
template <typename T>
bool assignIfChanged(T& member, T value) {
    if (member == value) return false;
    member = std::move(value);
    return true;
}

}  // namespace drovane
