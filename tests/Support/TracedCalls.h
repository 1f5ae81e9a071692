#pragma once
// System calls made in the place of a process stopped under this process's trace, as a program of the user's can
// make a browser process it started do what it wants instead of the browser's work (x86-64 only): the bridge's
// browser stand-in and drovane-bench hold browser processes this way. The tracee must have been given
// PTRACE_O_TRACESYSGOOD.

#if defined(__x86_64__)

#include <sys/types.h>
#include <sys/user.h>

#include <cstdint>
#include <initializer_list>
#include <optional>

namespace drovane::test::TracedCalls {

// The next stop of `pid`, traced; nullopt when it ended instead.
std::optional<int> nextStop(pid_t pid);

// `regs` set to make the system call `number` with `arguments` at `at` (where a "syscall" instruction lies).
user_regs_struct callRegs(user_regs_struct regs, uint64_t at, long number, std::initializer_list<uint64_t> arguments);

// Makes the stopped tracee `pid` (whose registers were `regs`) make one system call at `at` and stop after it. Its
// result; nullopt when the tracee ended. The process it made meanwhile (clone or fork), traced too, in `made`.
std::optional<long> makeCall(pid_t pid, const user_regs_struct& regs, uint64_t at, long number,
                             std::initializer_list<uint64_t> arguments, pid_t* made = nullptr);

}  // namespace drovane::test::TracedCalls

#endif
