#pragma once
// A fresh temporary folder for one test, removed with everything in it when the object goes away.

#include <filesystem>

namespace drovane::test {

class TempDir {
  public:
    // A fresh folder below `parent` (the system's temporary folder by default).
    explicit TempDir(const std::filesystem::path& parent = std::filesystem::temp_directory_path());
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& child) const { return path_ / child; }

  private:
    std::filesystem::path path_;
};

}  // namespace drovane::test
