#pragma once
// What the program does about its own memory before anything else, since it holds the vault's keys and decrypted
// secrets while unlocked (libsodium's guarded pages hold the keys; Qt's strings and ordinary buffers hold the rest):
//
// - It marks itself not dumpable (prctl PR_SET_DUMPABLE 0): other programs of the same user can no longer attach
//   with ptrace or read /proc/<pid>/mem, and a crash leaves no core file.
// - It has the allocator fill the blocks it frees with perturbByte (glibc's M_PERTURB), so that a secret a Qt string
//   held does not outlive the string. glibc's per-thread cache keeps up to 7 recently freed small blocks (up to
//   1032 bytes) of each size unfilled until they are reused; turning that cache off as well made allocation-bound
//   work several times slower, so it stays on, and the program wipes what it can itself.
//
// Call apply() first thing in main(). Linux only; a step that fails leaves the program as it was.

namespace drovane::MemoryHardening {

// The byte glibc writes over freed blocks.
inline constexpr int perturbByte = 0xa5;

void apply();

}  // namespace drovane::MemoryHardening
