/*
 * Injects one system call into a stopped x86-64 tracee: callRegs sets a copy of its registers to
 * the syscall convention, makeCall installs them and resumes it stop by stop until the entry and
 * exit stops pass, then reads the result from rax.
 */
#include "Support/TracedCalls.h"

#if defined(__x86_64__)

#include <sys/ptrace.h>
#include <sys/wait.h>

#include <csignal>

namespace drovane::test::TracedCalls {

std::optional<int> nextStop(pid_t pid) {
    int status = 0;
    // __WALL also reaps clone-made threads; an exit or a wait error gives nullopt.
    if (::waitpid(pid, &status, __WALL) != pid || !WIFSTOPPED(status)) return std::nullopt;
    return status;
}

user_regs_struct callRegs(user_regs_struct regs, uint64_t at, long number, std::initializer_list<uint64_t> arguments) {
    regs.rip = at;
    regs.orig_rax = static_cast<uint64_t>(-1);  // no system call of its own to restart
    regs.rax = static_cast<uint64_t>(number);
    // Kernel argument order; r10 stands in for rcx, which the syscall instruction overwrites. At
    // most six arguments fit.
    unsigned long long* slots[] = {&regs.rdi, &regs.rsi, &regs.rdx, &regs.r10, &regs.r8, &regs.r9};
    size_t i = 0;
    for (uint64_t argument : arguments) *slots[i++] = argument;
    return regs;
}

std::optional<long> makeCall(pid_t pid, const user_regs_struct& regs, uint64_t at, long number,
                             std::initializer_list<uint64_t> arguments, pid_t* made) {
    user_regs_struct call = callRegs(regs, at, number, arguments);
    if (::ptrace(PTRACE_SETREGS, pid, nullptr, &call) != 0) return std::nullopt;
    // Into the call and out of it (stops marked 0x80); a new process's event comes between. Other signals are dropped.
    for (int callStops = 0; callStops < 2;) {
        if (::ptrace(PTRACE_SYSCALL, pid, nullptr, 0) != 0) return std::nullopt;
        const std::optional<int> status = nextStop(pid);
        if (!status) return std::nullopt;
        const int event = *status >> 16;
        // PTRACE_O_TRACESYSGOOD sets 0x80 on system-call stops, telling them from real SIGTRAPs;
        // event numbers sit above bit 16.
        if (WSTOPSIG(*status) == (SIGTRAP | 0x80)) {
            ++callStops;
        } else if (made && (event == PTRACE_EVENT_FORK || event == PTRACE_EVENT_CLONE)) {
            unsigned long child = 0;
            ::ptrace(PTRACE_GETEVENTMSG, pid, nullptr, &child);
            *made = static_cast<pid_t>(child);
        }
    }
    user_regs_struct after{};
    if (::ptrace(PTRACE_GETREGS, pid, nullptr, &after) != 0) return std::nullopt;
    // Failures come back as negative errno values, such as -2 for ENOENT.
    return static_cast<long>(after.rax);
}

}  // namespace drovane::test::TracedCalls

#endif
