#pragma once
// The process's limit on open descriptors. Desktop sessions start programs with a soft limit of 1024 and a far
// higher hard one; the program raises its own so that what it opens (vault files, sockets, the event loops of its
// threads) is not cut short by a limit meant for programs that use select().

namespace drovane::DescriptorLimit {

// Raises the soft RLIMIT_NOFILE to the hard one. Returns the soft limit in force afterwards (unchanged when raising
// fails); call first thing in main(), before any thread starts.
unsigned long raiseToHardLimit();

}  // namespace drovane::DescriptorLimit
