#pragma once
// A fresh folder under $TMPDIR (or /tmp), removed with everything in it when the object goes away.

#include <filesystem>

namespace drovane::bench {

class ScratchFolder {
  public:
    explicit ScratchFolder(const char* label);
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

}  // namespace drovane::bench
