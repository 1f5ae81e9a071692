#pragma once
// A FieldTyper for tests: records what it was asked to type and where, and fails with `failure` when one is set.
// Safe to call from the executor's thread while the test reads it afterwards (ManualExecutor runs work on the
// test's own thread anyway).

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Session/FieldTyper.h"

namespace drovane::test {

class RecordingTyper : public FieldTyper {
  public:
    std::vector<std::pair<std::string, RunningApplication>> typed;
    // Thrown (as std::runtime_error) instead of typing.
    std::optional<std::string> failure;

    void type(const std::string& text, const RunningApplication& application) override;
};

}  // namespace drovane::test
