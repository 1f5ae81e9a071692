#pragma once
// Showing a file to the user in the desktop's file manager (the file selected in its folder). The program's is
// Platform/FileManagerReveal; tests record the calls.

#include <filesystem>

namespace drovane {

class FileReveal {
  public:
    virtual ~FileReveal() = default;

    // Main thread; returns at once. Failures are not reported: the file manager shows the file, or the folder that
    // holds it opens, or nothing happens.
    virtual void reveal(const std::filesystem::path& file) = 0;
};

}  // namespace drovane
