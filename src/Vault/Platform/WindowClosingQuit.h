#pragma once
// The program's ApplicationQuit until the application shell brings its own quit handling: closes every window
// (each window's close handling may refuse) and, when none stayed open, quits the event loop.

#include "Session/ApplicationQuit.h"

namespace drovane {

class WindowClosingQuit : public ApplicationQuit {
  public:
    void requestQuit(std::function<void(bool quitting)> answer) override;
};

}  // namespace drovane
