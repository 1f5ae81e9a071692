#pragma once
// What a piece of background work came to: its value, or the exception it threw. Handed to the completion that
// Executor::run calls on the main thread.

#include <exception>
#include <optional>
#include <utility>

namespace drovane {

template <typename T>
class Outcome {
  public:
    static Outcome success(T value) {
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
    // The value; rethrows the work's exception when it failed.
    T& value() {
        if (error_) std::rethrow_exception(error_);
        return *value_;
    }

  private:
    Outcome() = default;
    std::optional<T> value_;
    std::exception_ptr error_;
};

template <>
class Outcome<void> {
  public:
    static Outcome success() { return Outcome(); }
    static Outcome failure(std::exception_ptr error) {
        Outcome outcome;
        outcome.error_ = std::move(error);
        return outcome;
    }

    bool succeeded() const { return !error_; }
    std::exception_ptr error() const { return error_; }
    // Rethrows the work's exception when it failed.
    void value() const {
        if (error_) std::rethrow_exception(error_);
    }

  private:
    Outcome() = default;
    std::exception_ptr error_;
};

}  // namespace drovane
