#pragma once
// What a piece of background work came to: its value (none for void work), or the exception it threw. Handed to
// the completion that Executor::run calls on the main thread.

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

namespace drovane {

template <typename T>
class Outcome {
    using Stored = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

  public:
    static Outcome success(Stored value = {}) {
        Outcome outcome;
        outcome.value_.emplace(std::move(value));
        return outcome;
    }
    static Outcome failure(std::exception_ptr error) {
        Outcome outcome;
        outcome.error_ = std::move(error);
        return outcome;
    }

    bool succeeded() const { return !error_; }
    // The work's exception, or null when it succeeded.
    std::exception_ptr error() const { return error_; }
    // The value (nothing for void work); rethrows the work's exception when it failed.
    std::add_lvalue_reference_t<T> value() {
        if (error_) std::rethrow_exception(error_);
        if constexpr (!std::is_void_v<T>) return *value_;
    }

  private:
    Outcome() = default;
    std::optional<Stored> value_;
    std::exception_ptr error_;
};

}  // namespace drovane
