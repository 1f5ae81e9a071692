// drovane-host relaying request/reply round trips to a bridge server that only echoes.

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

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
