#pragma once
// Starts the application when the bridge socket does not answer.

namespace drovane {

// Starts the executable "drovane" that sits next to this program's own resolved path (/proc/self/exe), detached:
// in a session of its own, with standard input, output and error on /dev/null and no other descriptor of ours,
// and with default signal handling. Nothing asks for it to be raised; the application decides what it shows.
// Does nothing when there is no such sibling (the host runs outside an installation). Returns without waiting for
// the application; whether it came up is judged only by its socket.
void launchApp();

}  // namespace drovane
