#pragma once
// What the program does about its own memory before anything else, since it holds the vault's keys and decrypted
// secrets while unlocked (libsodium's guarded pages hold the keys; Qt's strings and ordinary buffers hold the rest):
//
// - It marks itself not dumpable (prctl PR_SET_DUMPABLE 0): other programs of the same user can no longer attach
//   with ptrace or read /proc/<pid>/mem, and a crash leaves no core file.
// - It has the allocator fill every block it frees (glibc's malloc tunables: perturb, and the per-thread cache
//   off, since blocks that go to that cache are never filled), so a secret a Qt string held does not outlive the
//   string. glibc reads its tunables only at start-up, so the program starts itself once more with them set, then
//   takes them out of its environment, so that the programs it starts (git, the browser) run as usual.
//
// Call apply() first thing in main(), with main's argv. Linux only; a failure of any step leaves the program as
// it was and running.

namespace drovane::MemoryHardening {

// The byte glibc writes over freed blocks.
inline constexpr int perturbByte = 0xa5;

void apply(char** argv);

// The tunables apply() sets, as GLIBC_TUNABLES holds them.
const char* tunables();

}  // namespace drovane::MemoryHardening
