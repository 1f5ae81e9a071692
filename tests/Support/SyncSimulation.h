#pragma once
// Explores how two or three computers syncing through one remote can interleave. Every remote call of a sync is a point
// where the simulation chooses, from a seeded random sequence, what happens next: which computer's sync goes on to its
// next remote call, a sync starting, the user adding, editing (at once, or, one time in three, keeping the item open as
// the program's Edit sheet does and saving it at a later edit, whatever syncs took meanwhile) or deleting an item,
// changing the sync selection or the master password, or a computer crashing in the middle of its sync (it stops at
// that call for good, and the computer starts again from its vault folder); with local crashes, computers also crash
// between two writes of their vault folder, in a sync or a save; with faults, remote calls also fail or lose their
// answers. Only one computer runs at a time, the computers stamp with clocks of the schedule's and items take
// identifiers drawn from the seed, so a seed replays its schedule.
//
// After the schedule the selections return to their default, every computer syncs in turn until a whole pass transfers
// nothing, and the simulation checks what every schedule must leave: no computer failing; every computer holding
// byte-identical item files and header, each file the remote object at its path, and the remote manifest naming exactly
// these versions and this header; every value a save wrote (a password, notes, a username, a title, an address) that no
// save has shown since present on every computer (as the item's value or in its history), unless a deletion made on a
// computer that held it removed it (a save shows every value its computer's copy of the item held; those values may age
// out of a history); no history longer than its cap after a save that recorded a change (a merge, which nobody sees,
// cuts nothing); no "conflict" tag on an item whose saves were each made on a copy showing every other computer's last
// save of it (one computer alone, or each taking the others' work before its own); and no computer merging an item
// twice against one remote copy of it.
//
//   SyncSimulation simulation({.computers = 3, .makeRemote = [] { return memoryRemote(MemoryStore::ETags::opaque); }});
//   simulation.expectSchedulesPass(1, 1000);

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Support/SyncComputer.h"

namespace drovane::test {

struct SimulationOptions {
    int computers = 2;
    int steps = 40;  // choices per schedule
    // A fresh, empty remote per schedule. The opener's argument tells apart the computers and their restarts after
    // a crash (each may keep a cache of its own, such as a Git work tree); the simulation never reuses one.
    std::function<RemoteOpener()> makeRemote;
    bool crashes = true;
    // Crashes between local writes too, drawn from the seed: before one write in two dozen into a computer's vault
    // folder (a sync's item files, manifest and sync state; a save's item file, header and manifest) the computer
    // stops there for good and starts again from its folder. The saves then run on the schedule's threads, as the
    // syncs do.
    bool localCrashes = false;
    // How the computers' clocks run: each forward, one tick further at every reading, from a skew of its own; or
    // backward, as a clock being set back does; mixed: one computer in eight, chosen by the seed, runs backward.
    enum class Clocks { mixed, forward, backward };
    Clocks clocks = Clocks::mixed;
    // How often the master password changes: few (up to three changes, one step in fifty) or many (up to nine, one
    // step in eight more, taken from edits) so that changes meet each other and every other step; mixed: many in one
    // schedule in four, chosen by the seed.
    enum class PasswordChanges { mixed, few, many };
    PasswordChanges passwordChanges = PasswordChanges::mixed;
    // Faults in the syncs' remote calls (never in the final passes), drawn from the seed: one call in twelve fails
    // before it reaches the remote (a network error or time-out, a lost compare-and-swap, another device's write
    // lock, a server error), and one call in eight is carried out but its answer lost: the caller sees a network
    // error, or, after a write, its computer dies right there.
    bool faults = false;
    int initialItems = 2;  // computer 0 makes them before the others join
    int maxItems = 6;      // adding stops here
    // Saves per item after its first.
    int maxEditsPerItem = 7;
    // One step in four more edits an item (taken from syncs starting), so that items reach their cap.
    bool manyEdits = false;
    // Three edits in four go to the first hotItems items (none: every item alike), so that a few items meet many
    // saves of every computer.
    int hotItems = 0;
    // Also fails a "conflict" tag on an item that several computers saved, each on a copy showing the others' last
    // saves of it, and any merge of two copies one of which holds every value of the other (one computer only took
    // the other's work, whatever else the item met). Off by default, for the hand-run campaigns.
    bool conflictsOnTakenWork = false;
};

class SyncSimulation {
  public:
    explicit SyncSimulation(SimulationOptions options);

    // Runs the schedule of `seed` in a fresh folder. Returns nullopt when every check holds, otherwise what failed,
    // with the seed and the schedule's steps.
    std::optional<std::string> run(uint64_t seed) const;

    // The seeds a test runs: DROVANE_SIM_SEED alone when it is set (to replay one), otherwise `count` seeds from
    // `first`, or DROVANE_SIM_SCHEDULES of them when that is set.
    static std::vector<uint64_t> seeds(uint64_t first, int count);

    // Runs the schedules of seeds(first, count) and adds a test failure for each one that fails, stopping after
    // three (a few failing schedules say enough).
    void expectSchedulesPass(uint64_t first, int count) const;

    // The same for a campaign run by hand: every schedule runs, and the failures are counted by kind (lost values,
    // repeated merges, conflict tags on items one computer alone saved or that computers only took from each other,
    // histories past the cap after a save, others) and printed.
    // Returns the failures.
    int runCampaign(uint64_t first, int count) const;

  private:
    SimulationOptions options_;
    std::shared_ptr<class SimulationThreads> threads_;  // run the syncs of every schedule, one at a time
};

}  // namespace drovane::test
