#pragma once
// Runs work that handles a secret through libraries which free their copies of it unwiped (a QR detector, the X
// library) on a thread of its own, on a stack of its own, and returns once that thread has ended. glibc fills the
// blocks a thread frees (with M_PERTURB set, as the program sets it), but keeps the thread's last small freed blocks
// unfilled in a cache of its own until they are reused; a thread that ends gives them back, filled. The stack, where
// such work leaves text in its frames too, is given back to the system, where glibc would keep a stack of its own
// making for the next thread as it was. Any thread.

#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <optional>
#include <type_traits>
#include <utility>

namespace drovane::ThreadOfItsOwn {

// `work`'s result, run on a thread named `name` (as top -H and /proc/<pid>/task/<tid>/comm show it, at most 15
// characters) with a stack of `stackBytes`; a default result when no thread can be started or the work throws.
template <class Work>
std::invoke_result_t<Work&> run(const char* name, size_t stackBytes, Work work) {
    using Result = std::invoke_result_t<Work&>;
    struct Run {
        Work& work;
        const char* name;
        std::optional<Result> result;
    } run{work, name, std::nullopt};
    const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    void* mapping =
        ::mmap(nullptr, page + stackBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (mapping == MAP_FAILED) return Result{};
    ::mprotect(mapping, page, PROT_NONE);  // a guard below the stack, which grows down
    pthread_attr_t attributes;
    ::pthread_attr_init(&attributes);
    ::pthread_attr_setstack(&attributes, static_cast<char*>(mapping) + page, stackBytes);
    pthread_t thread;
    void* (*body)(void*) = [](void* argument) -> void* {
        auto* run = static_cast<Run*>(argument);
        ::pthread_setname_np(::pthread_self(), run->name);
        try {
            run->result.emplace(run->work());
        } catch (...) {
            run->result.reset();
        }
        return nullptr;
    };
    if (::pthread_create(&thread, &attributes, body, &run) == 0) ::pthread_join(thread, nullptr);
    ::pthread_attr_destroy(&attributes);
    ::munmap(mapping, page + stackBytes);
    return run.result ? std::move(*run.result) : Result{};
}

}  // namespace drovane::ThreadOfItsOwn
