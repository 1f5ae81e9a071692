#pragma once
// Sets or clears environment variables for one test and restores them afterwards. Each test case runs in its own
// process under CTest, so changing this process's environment touches no other test.

#include <map>
#include <optional>
#include <string>

namespace drovane::test {

class EnvironmentGuard {
  public:
    EnvironmentGuard() = default;
    ~EnvironmentGuard();
    EnvironmentGuard(const EnvironmentGuard&) = delete;
    EnvironmentGuard& operator=(const EnvironmentGuard&) = delete;

    // nullopt clears the variable.
    void set(const std::string& name, const std::optional<std::string>& value);

  private:
    std::map<std::string, std::optional<std::string>> saved_;
};

}  // namespace drovane::test
