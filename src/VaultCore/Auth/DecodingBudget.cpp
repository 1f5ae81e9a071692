#include "Auth/DecodingBudget.h"

namespace drovane::ImageReader {

DecodingBudget::Hold& DecodingBudget::Hold::operator=(Hold&& other) noexcept {
    if (this == &other) return *this;
    if (budget_) budget_->giveBack();
    budget_ = std::exchange(other.budget_, nullptr);
    return *this;
}

DecodingBudget::Hold::~Hold() {
    if (budget_) budget_->giveBack();
}

DecodingBudget& DecodingBudget::process() {
    static DecodingBudget budget;
    return budget;
}

std::optional<DecodingBudget::Hold> DecodingBudget::take(std::stop_token cancel) {
    std::unique_lock lock(mutex_);
    ++waiting_;
    // Woken when the budget is given back or the caller cancels.
    const bool free = given_.wait(lock, cancel, [this] { return !held_; });
    --waiting_;
    if (!free || cancel.stop_requested()) return std::nullopt;
    held_ = true;
    return Hold(*this);
}

void DecodingBudget::giveBack() {
    {
        std::lock_guard lock(mutex_);
        held_ = false;
    }
    // All of them: one woken after it was cancelled would leave the others asleep.
    given_.notify_all();
}

bool DecodingBudget::isHeld() const {
    std::lock_guard lock(mutex_);
    return held_;
}

int DecodingBudget::waiting() const {
    std::lock_guard lock(mutex_);
    return waiting_;
}

}  // namespace drovane::ImageReader
