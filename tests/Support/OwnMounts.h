#pragma once
// Mounts of the test program's own: a mount namespace entered before main, while the program has one thread, so
// every later thread shares it; nobody outside the test sees its mounts, and they go with the program. An ordinary
// user makes it in a user namespace of its own, where it keeps its user id and, but while it mounts, no more rights
// than before.

namespace drovane::test::OwnMounts {

// False where this program may not mount (neither root nor allowed a user namespace).
bool available();

// The right to mount, held while it lives: CAP_SYS_ADMIN in effect in the program's own user namespace (root has it
// already).
class Right {
  public:
    Right();
    ~Right();
    Right(const Right&) = delete;
    Right& operator=(const Right&) = delete;
    explicit operator bool() const { return granted_; }

  private:
    bool granted_;
};

}  // namespace drovane::test::OwnMounts
