/*
 * Records each typing request with its target application, or throws the set failure before
 * recording.
 */
#include "RecordingTyper.h"

#include <stdexcept>

namespace drovane::test {

void RecordingTyper::type(const std::string& text, const RunningApplication& application) {
    if (failure) throw std::runtime_error(*failure);
    typed.emplace_back(text, application);
}

}  // namespace drovane::test
