// drovane-host relaying request/reply round trips to a bridge server that only echoes.

#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "Browser/UnixSocket.h"
#include "Cases.h"
#include "ChildProcess.h"
#include "EchoBridge.h"
#include "JobAndFloor.h"
#include "ScratchFolder.h"

namespace drovane::bench {

namespace {

// What the extension sends for a search in the quick-access field.
constexpr std::string_view request = R"({"id":41,"limit":8,"query":"github","type":"search"})";

// The CPU time a process has run so far, in seconds (/proc/PID/schedstat counts nanoseconds).
double cpuSeconds(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/schedstat");
    double nanoseconds = 0;
    stat >> nanoseconds;
    return nanoseconds / 1e9;
}

// Waits while the process is running or ready to run: after a relayed reply the host still returns to reading
// its next request, and the direct round trip timed next must not share a processor with that.
void waitUntilIdle(pid_t pid) {
    for (int tries = 0; tries < 10000; ++tries) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        std::getline(stat, line);
        size_t end = line.rfind(')');  // the state follows the command name, which may hold anything
        if (end == std::string::npos || end + 2 >= line.size() || line[end + 2] != 'R') return;
        sched_yield();
    }
}

std::string microseconds(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f us", seconds * 1e6);
    return text;
}

std::string perSecond(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.0f", seconds > 0 ? 1.0 / seconds : 0.0);
    return text;
}

void hostRelay(benchmark::State& state) {
    ScratchFolder dataHome("host");
    std::filesystem::create_directories(dataHome.path() / "Drovane");
    EchoBridge bridge(dataHome.path() / "Drovane" / "bridge.sock");
    ChildProcess host({DROVANE_HOST_PATH, "chrome-extension://bench/"},
                      {.environment = {{"XDG_DATA_HOME", dataHome.path().string()}},
                       .pipes = true,
                       .workingDirectory = {},
                       .quiet = false});
    FramedPeer throughHost(host.input(), host.output());
    auto socket = UnixSocket::connect((dataHome.path() / "Drovane" / "bridge.sock").string());
    if (!socket) return state.SkipWithError("cannot connect to the echo bridge");
    FramedPeer direct(*socket, *socket);
    throughHost.roundTrip(asBytes(request));  // the host's first request also connects it

    const double hostCPUBefore = cpuSeconds(host.pid());
    JobAndFloor measure(state);
    for (auto _ : state) {
        measure.job([&] { benchmark::DoNotOptimize(throughHost.roundTrip(asBytes(request))); });
        waitUntilIdle(host.pid());
        measure.floor([&] { benchmark::DoNotOptimize(direct.roundTrip(asBytes(request))); });
    }
    ::close(*socket);
    // The host's own work per request next to the round trip's time shows how much of the difference is waiting
    // for the host to be scheduled.
    if (long trips = measure.jobRuns())
        state.SetLabel(perSecond(measure.meanJobSeconds()) + " round trips/s through the host, " +
                       perSecond(measure.meanFloorSeconds()) + " direct; host CPU " +
                       microseconds((cpuSeconds(host.pid()) - hostCPUBefore) / static_cast<double>(trips)) +
                       " per request");
}

}  // namespace

void registerHostCases() {
    signal(SIGPIPE, SIG_IGN);
    addCase("host_relay", hostRelay, {});
}

}  // namespace drovane::bench
