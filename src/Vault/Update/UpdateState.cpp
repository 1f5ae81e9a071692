/*
 * Builds the updater's states that carry a payload: each factory starts from the private kind-only
 * constructor and fills only the fields its case uses. The other fields keep their defaults, so
 * operator== compares two states of one kind by that kind's payload alone.
 */
#include "Update/UpdateState.h"

#include <algorithm>

namespace drovane {

UpdateState UpdateState::available(UpdateOffer offer) {
    UpdateState state(Kind::available);
    state.offer_ = std::move(offer);
    return state;
}

UpdateState UpdateState::downloading(UpdateOffer offer, double progress) {
    UpdateState state(Kind::downloading);
    state.offer_ = std::move(offer);
    // A progress outside 0 to 1 is pinned to the nearer end: 1.4 gives 1 and -0.2 gives 0.
    state.progress_ = std::clamp(progress, 0.0, 1.0);
    return state;
}

UpdateState UpdateState::ready(UpdateOffer offer, std::filesystem::path file) {
    UpdateState state(Kind::ready);
    state.offer_ = std::move(offer);
    state.file_ = std::move(file);
    return state;
}

UpdateState UpdateState::failed(QString message) {
    UpdateState state(Kind::failed);
    state.message_ = std::move(message);
    return state;
}

bool UpdateState::isBusy() const {
    // available, failed and idle are the only kinds that answer false.
    return kind_ == Kind::downloading || kind_ == Kind::ready || kind_ == Kind::checking || kind_ == Kind::installing;
}

}  // namespace drovane
