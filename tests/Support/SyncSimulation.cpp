#include "Support/SyncSimulation.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <ranges>
#include <set>
#include <sstream>
#include <thread>
#include <tuple>
#include <vector>

#include "Crypto/Sodium.h"
#include "Crypto/VaultKeys.h"
#include "Model/ItemDetails.h"
#include "Model/ItemFile.h"
#include "Model/ManifestFile.h"
#include "Store/AtomicFile.h"
#include "Support/InterceptingStore.h"
#include "Support/MergeSides.h"
#include "Support/TempDir.h"
#include "Support/VaultFixtures.h"
#include "Sync/GitBlob.h"
#include "Sync/RemotePaths.h"
#include "Sync/SyncError.h"
#include "Sync/SyncSelection.h"

namespace drovane::test {

// Threads for the syncs of the schedules, each taken again once its sync has ended: a thread for every sync would
// cost more than the sync itself. A sync that a crash stopped keeps its thread until its schedule releases it.
class SimulationThreads {
  public:
    ~SimulationThreads() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        work_.notify_all();
        for (std::thread& thread : threads_) thread.join();
    }

    // Runs `job` on an idle thread, or on a new one when all are busy.
    void start(std::function<void()> job) {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
        if (idle_ < jobs_.size())
            threads_.emplace_back([this] { serve(); });
        else
            work_.notify_one();
    }

  private:
    void serve() {
        std::unique_lock lock(mutex_);
        for (;;) {
            ++idle_;
            work_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
            --idle_;
            if (jobs_.empty()) return;
            std::function<void()> job = std::move(jobs_.front());
            jobs_.pop_front();
            lock.unlock();
            job();
            job = nullptr;  // what the job holds goes before the thread counts as idle again
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable work_;
    std::deque<std::function<void()>> jobs_;
    size_t idle_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

namespace {

namespace fs = std::filesystem;

// Lets exactly one thread run at a time: the controller (0) or one sync (its run id). Whoever holds the baton hands
// it on and waits until it comes back.
class Baton {
  public:
    static constexpr int controller = 0;

    // Controller: lets `run` go on until it pauses at its next remote call or ends.
    void handTo(int run) {
        std::unique_lock lock(mutex_);
        holder_ = run;
        turn_.notify_all();
        turn_.wait(lock, [&] { return holder_ == controller; });
    }
    // A sync: hands the baton back and waits until it is handed over again.
    void pause(int run) {
        std::unique_lock lock(mutex_);
        holder_ = controller;
        turn_.notify_all();
        turn_.wait(lock, [&] { return holder_ == run; });
    }
    void awaitTurn(int run) {
        std::unique_lock lock(mutex_);
        turn_.wait(lock, [&] { return holder_ == run; });
    }
    void giveBack() {
        std::lock_guard lock(mutex_);
        holder_ = controller;
        turn_.notify_all();
    }

  private:
    std::mutex mutex_;
    std::condition_variable turn_;
    int holder_ = controller;
};

// The random bytes of a schedule (nonces, keys, device and vault identifiers, temporary file names) drawn from its
// seed while it runs, so that it replays exactly: a merge of two copies with equal times picks the one whose bytes
// have the greater blob identifier, and with fresh nonces that choice changed from run to run. One schedule runs at a
// time, and only one of its threads at a time; the lock only guards against a thread ending late.
class SeededRandomBytes {
  public:
    explicit SeededRandomBytes(uint64_t seed) {
        Sodium::ensureInitialized();
        std::lock_guard lock(mutex());
        if (generator()) throw std::logic_error("seeded random bytes are already in use");
        generator().emplace(seed ^ 0x5851f42d4c957f2d);
        randombytes_set_implementation(&implementation);
    }
    ~SeededRandomBytes() {
        std::lock_guard lock(mutex());
        randombytes_set_implementation(&randombytes_internal_implementation);
        generator().reset();
    }
    SeededRandomBytes(const SeededRandomBytes&) = delete;
    SeededRandomBytes& operator=(const SeededRandomBytes&) = delete;

  private:
    static std::mutex& mutex() {
        static std::mutex lock;
        return lock;
    }
    static std::optional<std::mt19937_64>& generator() {
        static std::optional<std::mt19937_64> seeded;
        return seeded;
    }
    static void fill(void* const buffer, const size_t size) {
        std::lock_guard lock(mutex());
        auto* out = static_cast<uint8_t*>(buffer);
        for (size_t at = 0; at < size; at += 8) {
            uint64_t bits = (*generator())();
            std::memcpy(out + at, &bits, std::min<size_t>(8, size - at));
        }
    }
    static uint32_t random() {
        uint32_t value = 0;
        fill(&value, sizeof value);
        return value;
    }
    static const char* name() { return "schedule seed"; }
    static void stir() {}

    static inline randombytes_implementation implementation{name, random, stir, nullptr, fill, nullptr};
};

// Thrown at a remote call of a sync whose computer crashed there, or at the local write a computer crashed before.
// The computer's vault folder is not touched after the crash: the stopped run is only released once the schedule has
// been checked.
struct SimulatedCrash {};

// One sync, or with local crashes one save, on a thread of its own, run only while it holds the baton.
struct SyncRun {
    int id = 0;
    bool crashed = false;  // set by the controller; the run throws at its next remote call or local write
    bool dying = false;    // set by the run: its computer dies there (after a remote write, before a local one)
    bool finished = false;
    std::optional<std::string> error;
    std::exception_ptr saveError;  // a save's failure, thrown again on the controller
    SyncReport report;
};

// An edit the person keeps open, as in the program's Edit sheet: the item as read, saved at a later step.
struct OpenEdit {
    VaultStore::ItemCopy copy;
    std::set<std::string> shown;  // every value the copy held: what the person saw
};

struct Machine {
    SyncComputer computer;
    int incarnation = 0;
    std::string password = SyncComputer::masterPassword;
    SyncSelection selection;
    std::shared_ptr<SyncRun> running;
    std::map<UUID, std::set<std::string>> hadValues;  // each item's values its copy held before one of its saves
    std::optional<OpenEdit> open;                     // a crash closes it unsaved
};

// The values each item's file holds, current and earlier, whatever their field (a tombstone keeps the history a
// merge gave it). Nothing for a file that is absent or does not open. Every computer holds the same vault key, so one
// set of keys opens every computer's files.
std::map<UUID, std::set<std::string>> heldValues(VaultStore& vault, const VaultKeys& keys,
                                                 const std::vector<UUID>& items) {
    std::map<UUID, std::set<std::string>> values;
    for (const UUID& id : items) {
        std::set<std::string>& held = values[id];
        auto bytes = vault.itemData(id);
        if (!bytes) continue;
        held.merge(itemValues(*bytes, keys));
    }
    return values;
}

// The items of `candidates` whose file on this computer is no tombstone, read from the files' clear headers.
std::vector<UUID> liveItems(VaultStore& vault, const std::vector<UUID>& candidates) {
    std::vector<UUID> live;
    for (const UUID& id : candidates)
        if (auto bytes = vault.itemData(id); bytes && !ItemFileHeader::decode(*bytes).deleted()) live.push_back(id);
    return live;
}

std::string describe(const std::exception& error) { return error.what(); }

// Schedules write thousands of small files, each flushed to disk: in memory when the machine offers a memory file
// system.
fs::path scratchParent() {
    std::error_code ignored;
    return fs::is_directory("/dev/shm", ignored) ? fs::path("/dev/shm") : fs::temp_directory_path();
}

// Time as a schedule's computers read it, so that the schedule replays exactly: every reading, on any computer, moves
// the schedule's time on by one tick. A computer's clock stands a fixed number of ticks off the schedule's (its skew),
// so that a later change may carry an earlier time, as between real computers; a clock running backward moves one
// tick back at each reading, as a clock being set back does. Readings of different computers never fall in the same
// millisecond, and those of one computer never repeat, so no order between stamps rests on random bytes.
class ScheduleClock {
  public:
    ScheduleClock(int computers, SimulationOptions::Clocks clocks, std::mt19937_64& random) : computers_(computers) {
        for (int c = 0; c < computers; ++c) {
            skews_.push_back(static_cast<int64_t>(random() % (maximumSkew + 1)));
            bool oneInEight = random() % 8 == 0;  // drawn whatever the clocks, so that they change nothing else
            bool backward = clocks == SimulationOptions::Clocks::backward ||
                            (clocks == SimulationOptions::Clocks::mixed && oneInEight);
            rates_.push_back(backward ? -1 : 1);
        }
    }

    WallClock of(int computer) {
        return [this, computer] {
            int64_t tick = ++ticks_ * rates_[computer] + skews_[computer];
            return static_cast<Timestamp>(start + tick * computers_ + computer) / 1000.0;
        };
    }

    // "the clock of computer 1 runs backward", or nothing when every clock runs forward.
    std::string describe() const {
        std::string computers;
        int backward = 0;
        for (size_t c = 0; c < rates_.size(); ++c)
            if (rates_[c] < 0) computers += (backward++ ? ", " : " ") + std::to_string(c);
        if (backward == 0) return "";
        return backward == 1 ? "the clock of computer" + computers + " runs backward"
                             : "the clocks of computers" + computers + " run backward";
    }

  private:
    static constexpr int64_t start = 1'800'000'000'000;  // milliseconds since 1970
    static constexpr int64_t maximumSkew = 40;           // ticks: about as many as a schedule's syncs read

    int computers_;
    std::vector<int64_t> skews_;
    std::vector<int64_t> rates_;
    std::atomic<int64_t> ticks_{0};
};

// Whether a schedule changes master passwords often; `draw` is the seed's, taken whatever the choice.
bool manyPasswordChanges(SimulationOptions::PasswordChanges changes, uint64_t draw) {
    using PasswordChanges = SimulationOptions::PasswordChanges;
    return changes == PasswordChanges::many || (changes == PasswordChanges::mixed && draw % 4 == 0);
}

class Schedule {
  public:
    Schedule(const SimulationOptions& options, SimulationThreads& threads, uint64_t seed)
        : randomBytes_(seed),
          options_(options),
          threads_(threads),
          seed_(seed),
          random_(seed),
          incidental_(seed ^ 0x9e3779b97f4a7c15),
          faults_(seed ^ 0xd1b54a32d192ed03),
          localCrashes_(seed ^ 0x8cb92ba72f3d8dd7),
          clock_(options.computers, options.clocks, incidental_),
          manyPasswordChanges_(manyPasswordChanges(options.passwordChanges, incidental_())) {}

    ~Schedule() { releaseEveryRun(); }

    std::optional<std::string> run() {
        try {
            setUp();
            for (int step = 0; step < options_.steps; ++step) takeStep();
            for (int c = 0; c < options_.computers; ++c)
                if (machines_[c]->open) saveOpenEdit(c);
            finishRunningSyncs();
            if (auto failure = syncUntilQuiet()) return report(*failure);
            if (auto failure = check()) return report(*failure);
        } catch (const std::exception& error) {
            return report(std::string("the schedule itself failed: ") + error.what());
        } catch (const SimulatedCrash&) {
            return report("a crash escaped its sync");
        }
        return std::nullopt;
    }

  private:
    // MARK: Set-up

    void setUp() {
        openRemote_ = options_.makeRemote();
        for (int i = 0; i < options_.computers; ++i) machines_.push_back(std::make_unique<Machine>());
        Machine& first = *machines_[0];
        first.computer =
            SyncComputer::withNewVault(openerIndex(0, 0), folder_ / "computer-0", openRemote_, clock_.of(0));
        keys_ =
            first.computer.vault->withVaultKey([](const SecureBytes& key) { return std::make_unique<VaultKeys>(key); });
        for (int i = 0; i < options_.initialItems; ++i) {
            std::string title = i == 0 ? "alpha" : i == 1 ? "beta" : "item " + std::to_string(i);
            std::string value = nextValue(0);
            items_.push_back(first.computer.add(title, value, nextItemID()));
            saves_.push_back({items_.back(), value});
            noteSaved(first, 0, items_.back());
        }
        first.computer.sync();
        for (int i = 1; i < options_.computers; ++i)
            machines_[i]->computer =
                SyncComputer::joining(openerIndex(i, 0), folder_ / ("computer-" + std::to_string(i)), openRemote_,
                                      SyncComputer::masterPassword, clock_.of(i));
        log("set up: computer 0 pushed " +
            (options_.initialItems == 2 ? std::string("alpha and beta") : std::to_string(options_.initialItems) + " items") +
            ", the others joined");
        if (options_.faults) log("remote calls fail and lose their answers");
        if (std::string clocks = clock_.describe(); !clocks.empty()) log(clocks);
        if (manyPasswordChanges_) log("master passwords change often");
    }

    // The opener's argument: a different one for every computer and every restart of it.
    int openerIndex(int computer, int incarnation) const { return computer + (options_.computers + 1) * incarnation; }

    // Item identifiers decide the order in which a sync visits items, so they come from the seed as well.
    UUID nextItemID() {
        UUID id;
        for (size_t at = 0; at < id.bytes.size(); at += 8) {
            uint64_t bits = incidental_();
            std::memcpy(id.bytes.data() + at, &bits, 8);
        }
        id.bytes[6] = static_cast<uint8_t>((id.bytes[6] & 0x0f) | 0x40);  // version 4
        id.bytes[8] = static_cast<uint8_t>((id.bytes[8] & 0x3f) | 0x80);  // RFC 4122 variant
        return id;
    }

    std::string nextValue(int computer) {
        return "c" + std::to_string(computer) + "-v" + std::to_string(++valueCounter_);
    }

    // MARK: Steps

    int pick(int bound) { return static_cast<int>(random_() % static_cast<uint64_t>(bound)); }

    void takeStep() {
        int c = pick(options_.computers);
        Machine& machine = *machines_[c];
        int roll = pick(100);
        if (roll < 45) {
            if (machine.running) return advance(c);
            return startSync(c);
        }
        if (options_.manyEdits && roll < 70) return edit(c);
        if (roll < 60) return startSync(c);
        if (manyPasswordChanges_ && roll < 72) return changeMasterPassword(c);
        if (roll < 74) return edit(c);
        if (roll < 78) return add(c);
        if (roll < 82) return remove(c);
        if (roll < 87) return changeSelection(c);
        if (roll < 89) return changeMasterPassword(c);
        if (options_.crashes && roll < 96) return crash(c);
        if (machine.running) advance(c);
    }

    void startSync(int c) {
        Machine& machine = *machines_[c];
        if (machine.running) return advance(c);
        auto run = std::make_shared<SyncRun>();
        run->id = ++runCounter_;
        std::shared_ptr<const SyncFilter> filter = std::make_shared<SyncSelection>(machine.selection);
        SyncComputer computer = machine.computer;
        threads_.start([this, run, computer, filter, c]() mutable {
            baton_.awaitTurn(run->id);
            try {
                std::optional<AtomicFile::ScopedWriteHook> crashPoints;
                if (options_.localCrashes)
                    crashPoints.emplace(localCrashPoints(run, c, computer.folder, "sync " + std::to_string(run->id)));
                MergeSides sides;
                run->report = computer.sync(
                    [&, this, run, c](const InterceptedCall& call) {
                        sides.before(*computer.vault, call);
                        noteMerge(c, call, sides);
                        baton_.pause(run->id);
                        if (run->crashed) throw SimulatedCrash{};
                        failBefore(call);
                    },
                    filter,
                    [&, this, run](const InterceptedCall& call) {
                        sides.after(call);
                        loseAnswer(*run, call);
                    });
            } catch (const SimulatedCrash&) {
                run->error = "crashed";
            } catch (const std::exception& error) {
                run->error = describe(error);
            }
            run->finished = true;
            baton_.giveBack();
        });
        machine.running = run;
        allRuns_.push_back(run);
        log("computer " + std::to_string(c) + " starts sync " + std::to_string(run->id));
        advance(c);
    }

    // MARK: Local crashes (drawn by the run holding the baton)

    static constexpr uint64_t localCrashOneIn = 24;

    // Before a write in computer c's vault folder, the computer may crash: the run stops there for good, as a crashed
    // process runs none of its clean-up. Writes elsewhere (a store's own files) are the remote's business.
    AtomicFile::WriteHook localCrashPoints(std::shared_ptr<SyncRun> run, int c, fs::path folder, std::string who) {
        return [this, run, c, folder = std::move(folder), who = std::move(who)](const fs::path& path) {
            if (run->crashed) throw SimulatedCrash{};  // released after the checks
            const fs::path within = path.lexically_relative(folder);
            if (within.empty() || *within.begin() == "..") return;
            if (localCrashes_() % localCrashOneIn != 0) return;
            faultLog_.push_back("computer " + std::to_string(c) + " crashes in " + who + " before writing " +
                                within.string());
            run->dying = true;
            baton_.pause(run->id);
            throw SimulatedCrash{};
        };
    }

    // Runs one save of computer c on a thread of the schedule's, behind crash points before its local writes. False
    // when the computer crashed in it and has started again; its other run, a sync, stops with it.
    bool save(int c, std::function<void(SyncComputer&)> body) {
        Machine& machine = *machines_[c];
        if (!options_.localCrashes) {
            body(machine.computer);
            return true;
        }
        auto run = std::make_shared<SyncRun>();
        run->id = ++runCounter_;
        threads_.start([this, run, c, computer = machine.computer, body = std::move(body)]() mutable {
            baton_.awaitTurn(run->id);
            try {
                AtomicFile::ScopedWriteHook crashPoints(localCrashPoints(run, c, computer.folder, "a save"));
                body(computer);
            } catch (const SimulatedCrash&) {
                run->error = "crashed";
            } catch (...) {
                run->saveError = std::current_exception();
            }
            run->finished = true;
            baton_.giveBack();
        });
        allRuns_.push_back(run);
        baton_.handTo(run->id);
        for (std::string& line : faultLog_) log(std::move(line));
        faultLog_.clear();
        if (run->dying && !run->finished) {
            run->crashed = true;
            if (machine.running) {
                machine.running->crashed = true;
                log("sync " + std::to_string(machine.running->id) + " of computer " + std::to_string(c) +
                    " stops with it");
            }
            machine.running.reset();
            restart(machine, c);
            return false;
        }
        if (run->saveError) std::rethrow_exception(run->saveError);
        return true;
    }

    // MARK: Faults (drawn by the sync holding the baton, so that a seed replays them)

    bool drawFault(int oneIn) { return options_.faults && faults_() % static_cast<uint64_t>(oneIn) == 0; }

    static std::string named(const InterceptedCall& call) {
        static const char* const methods[] = {"get", "put", "list", "remove"};
        return std::string(methods[static_cast<int>(call.method)]) + " " + call.path;
    }

    // A call that fails before it reaches the remote.
    void failBefore(const InterceptedCall& call) {
        if (!drawFault(12)) return;
        switch (faults_() % 5) {
            case 0: throw SyncError::network("The request timed out.");
            case 1: throw SyncError::network("Could not connect to the server.");
            case 2: throw SyncError::conflict(call.path);
            case 3: throw SyncError::busy(call.path);
            default: throw SyncError::remote(500, "unexpected response for " + call.path);
        }
    }

    // A call the remote carried out whose answer never arrives: the caller sees a network error, or, after a write,
    // its computer dies (it stops here for good, like a crash).
    void loseAnswer(SyncRun& run, const InterceptedCall& call) {
        if (!drawFault(8)) return;
        const bool write = call.method == InterceptedCall::Method::put || call.method == InterceptedCall::Method::remove;
        if (write && faults_() % 2 == 0) {
            faultLog_.push_back("sync " + std::to_string(run.id) + " dies right after its " + named(call));
            run.dying = true;
            baton_.pause(run.id);
            throw SimulatedCrash{};  // only reached when the schedule releases the stopped sync
        }
        faultLog_.push_back("sync " + std::to_string(run.id) + " loses the answer to its " + named(call));
        throw SyncError::network("The network connection was lost.");
    }

    void advance(int c) {
        Machine& machine = *machines_[c];
        if (!machine.running) return;
        std::shared_ptr<SyncRun> run = machine.running;
        baton_.handTo(run->id);
        for (std::string& line : faultLog_) log(std::move(line));
        faultLog_.clear();
        if (run->dying && !run->finished) {
            run->crashed = true;
            machine.running.reset();
            restart(machine, c);
            return;
        }
        if (!run->finished) return;
        machine.running.reset();
        log("sync " + std::to_string(run->id) + " of computer " + std::to_string(c) + " ends" +
            (run->error ? ": " + *run->error : ""));
    }

    // The person edits an item: at once, or, one time in three, reading it now and saving it at a later edit of this
    // computer, whatever its syncs took meanwhile, as the program's Edit sheet does.
    void edit(int c) {
        Machine& machine = *machines_[c];
        if (machine.open) return saveOpenEdit(c);
        std::vector<UUID> live = liveItems(*machine.computer.vault, items_);
        if (options_.hotItems > 0 && pick(4) != 0) {
            std::vector<UUID> hot = liveItems(*machine.computer.vault, hotItems());
            if (!hot.empty()) live = std::move(hot);
        }
        if (live.empty()) return;
        UUID id = live[pick(static_cast<int>(live.size()))];
        // Each save adds one value to the item's history; staying below its cap keeps every value checkable.
        if (++editsOf_[id] > options_.maxEditsPerItem) return;
        OpenEdit read{machine.computer.openEdit(id), heldValues(*machine.computer.vault, *keys_, {id})[id]};
        if (pick(3) != 0) return saveEdit(c, std::move(read));
        log("computer " + std::to_string(c) + " opens " + id.uuidString().substr(0, 8) + " for an edit");
        machine.open = std::move(read);
    }

    void saveOpenEdit(int c) {
        OpenEdit read = std::move(*machines_[c]->open);
        machines_[c]->open.reset();
        saveEdit(c, std::move(read));
    }

    void saveEdit(int c, OpenEdit read) {
        Machine& machine = *machines_[c];
        const UUID id = read.copy.overview.id();
        // The save may cut the oldest value from a full history: it was this computer's, and a deletion here later
        // takes it with the rest.
        machine.hadValues[id].insert(read.shown.begin(), read.shown.end());
        std::string value = nextValue(c);
        // A save on a copy that did not show another computer's last value of the item was made beside that one.
        // (Its earlier values may have aged out of the copy's history.)
        std::map<int, std::string> lastOf;
        for (const auto& [other, earlier] : savedValues_[id]) lastOf[other] = earlier;
        for (const auto& [other, last] : lastOf)
            if (other != c && !machine.hadValues[id].contains(last)) concurrent_.insert(id);
        savedValues_[id].push_back({c, value});
        log("computer " + std::to_string(c) + " sets " + id.uuidString().substr(0, 8) + " to " + value);
        // By turns the edit changes another field too: the notes, the username, the title or the address.
        const int alsoChanging = valueCounter_ % 5;
        // An edit saved over a copy that changed since it was read may merge with it, and a merge cuts nothing.
        const bool overAChange = machine.computer.vault->itemData(id) != read.copy.base;
        if (save(c,
                 [&](SyncComputer& computer) { computer.saveOpenEdit(std::move(read.copy), value, alsoChanging); })) {
            for (auto& [field, written] : SyncComputer::editedValues(value, alsoChanging))
                saves_.push_back({id, std::move(written)});
            if (!overAChange) checkCapAfterSave(c, id);
        }
        noteSaved(machine, c, id);
    }

    void add(int c) {
        if (items_.size() >= static_cast<size_t>(options_.maxItems)) return edit(c);
        std::string value = nextValue(c);
        const UUID id = nextItemID();
        const std::string title = "item " + std::to_string(items_.size());
        log("computer " + std::to_string(c) + " adds " + id.uuidString().substr(0, 8) + " as " + value);
        // A crashed add may have left its item file behind, to be synced like any other.
        items_.push_back(id);
        savedValues_[id].push_back({c, value});
        if (save(c, [&](SyncComputer& computer) { computer.add(title, value, id); })) saves_.push_back({id, value});
        noteSaved(*machines_[c], c, id);
    }

    // What a computer deletes is gone on purpose: every value its copy holds or held before one of its saves may
    // vanish with it.
    void remove(int c) {
        Machine& machine = *machines_[c];
        std::vector<UUID> live = liveItems(*machine.computer.vault, items_);
        // The person does not delete the item open in their own sheet.
        if (machine.open) std::erase(live, machine.open->copy.overview.id());
        if (live.empty()) return;
        UUID id = live[pick(static_cast<int>(live.size()))];
        auto held = heldValues(*machine.computer.vault, *keys_, {id});
        held[id].insert(machine.hadValues[id].begin(), machine.hadValues[id].end());
        for (const std::string& value : held[id]) deleted_.insert({id, value});
        log("computer " + std::to_string(c) + " deletes " + id.uuidString().substr(0, 8));
        concurrent_.insert(id);  // a deletion is met by edits, which nothing here orders
        deletedItems_.insert(id);
        save(c, [&](SyncComputer& computer) { computer.remove(id); });
        noteSaved(machine, c, id);
    }

    void changeSelection(int c) {
        Machine& machine = *machines_[c];
        if (!machine.selection.isDefault()) {
            machine.selection = SyncSelection();
            log("computer " + std::to_string(c) + " syncs everything again");
            return;
        }
        UUID id = items_[pick(static_cast<int>(items_.size()))];
        machine.selection.itemOverrides[id] = false;
        log("computer " + std::to_string(c) + " keeps " + id.uuidString().substr(0, 8) + " to itself");
    }

    void changeMasterPassword(int c) {
        if (passwords_.size() >= (manyPasswordChanges_ ? 9u : 3u)) return;
        Machine& machine = *machines_[c];
        std::string next = "master " + std::to_string(passwords_.size()) + " of computer " + std::to_string(c);
        const std::vector<std::string> candidates = knownPasswords(machine);
        // Known before the change, so that a computer crashing in it finds its header's password again.
        passwords_.push_back(next);
        log("computer " + std::to_string(c) + " changes its master password");
        // The computer may have adopted another computer's header, and its password with it.
        bool changed = save(c, [&](SyncComputer& computer) {
            for (const std::string& candidate : candidates) {
                try {
                    computer.vault->changePassword(password(candidate), password(next), fastKDFParams());
                    return;
                } catch (const VaultError& error) {
                    if (error.kind() != VaultError::Kind::authenticationFailed) throw;
                }
            }
        });
        if (changed) machine.password = next;
    }

    // The computer stops at its sync's current remote call and starts again from its vault folder.
    void crash(int c) {
        Machine& machine = *machines_[c];
        if (!machine.running) return;
        machine.running->crashed = true;
        log("computer " + std::to_string(c) + " crashes during sync " + std::to_string(machine.running->id));
        machine.running.reset();
        restart(machine, c);
    }

    // The computer's own password first, then every one set during the schedule, newest first.
    std::vector<std::string> knownPasswords(const Machine& machine) const {
        std::vector<std::string> candidates{machine.password};
        candidates.insert(candidates.end(), passwords_.rbegin(), passwords_.rend());
        candidates.push_back(SyncComputer::masterPassword);
        return candidates;
    }

    void restart(Machine& machine, int c) {
        ++machine.incarnation;
        machine.open.reset();  // the program died with its sheet
        auto vault = VaultStore::open(machine.computer.folder, machine.computer.deviceID, machine.computer.clock);
        // The header on disk may be one adopted from another computer, with that computer's password.
        for (const std::string& candidate : knownPasswords(machine)) {
            try {
                vault->unlock(password(candidate));
                machine.password = candidate;
                break;
            } catch (const VaultError&) {
            }
        }
        if (!vault->isUnlocked()) throw std::runtime_error("computer " + std::to_string(c) + " cannot unlock");
        machine.computer.vault = vault;
        machine.computer.index = openerIndex(c, machine.incarnation);
    }

    void finishRunningSyncs() {
        for (;;) {
            std::vector<int> running;
            for (int c = 0; c < options_.computers; ++c)
                if (machines_[c]->running) running.push_back(c);
            if (running.empty()) return;
            advance(running[pick(static_cast<int>(running.size()))]);
        }
    }

    // Stopped runs of crashed computers end only now, throwing at the call or write they stopped at. Newest first: a
    // run that crashed before a local write holds its vault's lock, which an older run of that vault, stopped at a
    // remote call, takes as it unwinds; no run after the crash used that vault.
    void releaseEveryRun() {
        for (const auto& run : std::views::reverse(allRuns_)) {
            run->crashed = true;
            while (!run->finished) baton_.handTo(run->id);
        }
    }

    // MARK: Quiet and checks

    std::optional<std::string> syncUntilQuiet() {
        for (auto& machine : machines_) machine->selection = SyncSelection();
        for (int pass = 1; pass <= 8; ++pass) {
            bool quiet = true;
            std::optional<uint64_t> generation;
            for (int c = 0; c < options_.computers; ++c) {
                SyncReport report;
                try {
                    MergeSides sides;
                    SyncComputer& computer = machines_[c]->computer;
                    report = computer.sync(
                        [&](const InterceptedCall& call) {
                            sides.before(*computer.vault, call);
                            noteMerge(c, call, sides);
                        },
                        nullptr, [&](const InterceptedCall& call) { sides.after(call); });
                } catch (const std::exception& error) {
                    return "computer " + std::to_string(c) + " is left failing: " + describe(error);
                }
                quiet = quiet && report.pulled == 0 && report.pushed == 0 && report.conflicts == 0 &&
                        (!generation || *generation == report.generation);
                generation = report.generation;
            }
            log("quiet pass " + std::to_string(pass) + (quiet ? ": nothing moved" : ""));
            if (quiet && pass > 1) return std::nullopt;
        }
        return std::string("the computers never settle");
    }

    std::optional<std::string> check() {
        VaultStore& reference = *machines_[0]->computer.vault;
        std::map<std::string, Bytes> files = machines_[0]->computer.itemFiles();
        Bytes header = reference.headerData();
        for (int c = 1; c < options_.computers; ++c) {
            SyncComputer& computer = machines_[c]->computer;
            if (computer.itemFiles() != files)
                return "computer " + std::to_string(c) + " holds other item files than computer 0";
            if (computer.vault->headerData() != header)
                return "computer " + std::to_string(c) + " holds another header than computer 0";
        }

        auto remote = openRemote_(openerIndex(options_.computers, 0));
        auto manifestObject = remote->get(RemotePaths::manifest);
        auto headerObject = remote->get(RemotePaths::header);
        if (!manifestObject || !headerObject) return std::string("the remote lost its manifest or header");
        Manifest manifest = reference.decodeRemoteManifest(manifestObject->data);
        if (headerObject->data != header || manifest.headerHash != ManifestFile::sha256(header))
            return std::string("the remote manifest does not name the computers' header");
        std::map<std::string, uint64_t> versions;
        for (const auto& [key, bytes] : files) {
            auto object = remote->get("items/" + key + ".vitem");
            if (!object || object->data != bytes) return "the remote object of " + key + " is not the computers' file";
            versions[key] = ItemFileHeader::decode(bytes).version();
        }
        if (manifest.versions != versions) return std::string("the remote manifest lists other versions");
        for (int c = 0; c < options_.computers; ++c) {
            VaultStore& vault = *machines_[c]->computer.vault;
            if (vault.manifest().versions != versions)
                return "the manifest of computer " + std::to_string(c) + " lists other versions";
            if (!vault.loadOverviews().corrupt.empty())
                return "computer " + std::to_string(c) + " lists unreadable items";
        }

        if (repeatedMerge_) return *repeatedMerge_;
        if (takenWorkMerged_) return *takenWorkMerged_;
        if (pastTheCapAfterASave_) return *pastTheCapAfterASave_;
        std::map<UUID, std::set<std::string>> shown;
        for (const auto& machine : machines_)
            for (const auto& [id, values] : machine->hadValues) shown[id].insert(values.begin(), values.end());
        for (int c = 0; c < options_.computers; ++c) {
            VaultStore& vault = *machines_[c]->computer.vault;
            std::map<UUID, std::set<std::string>> held = heldValues(vault, *keys_, items_);
            for (const auto& [id, value] : saves_)
                if (!deleted_.contains({id, value}) && !shown[id].contains(value) && !held[id].contains(value))
                    return "computer " + std::to_string(c) + " lost the saved value " + value + " of " +
                           id.uuidString().substr(0, 8) + ", which no save has shown since";
            if (auto failure = checkFiles(c)) return failure;
        }
        return std::nullopt;
    }

    // After a save that records a change, the item's history holds at most its cap: the save shows the whole copy,
    // and cuts what it let go. Only a merge, which nobody sees, leaves a longer history.
    void checkCapAfterSave(int c, const UUID& id) {
        auto bytes = machines_[c]->computer.vault->itemData(id);
        if (!bytes || pastTheCapAfterASave_) return;
        if (ItemFile::decodeDetails(*bytes, *keys_).history.size() > ItemDetails::historyCap)
            pastTheCapAfterASave_ = "computer " + std::to_string(c) + " holds " + id.uuidString().substr(0, 8) +
                                    " with a history past its cap after a save";
    }

    // No item whose every save was made on a copy that showed every other computer's earlier saves of it carries the
    // "conflict" tag: each computer only took the others' work, and nothing was there to merge.
    std::optional<std::string> checkFiles(int c) {
        VaultStore& vault = *machines_[c]->computer.vault;
        for (const UUID& id : items_) {
            auto bytes = vault.itemData(id);
            if (!bytes) continue;
            const std::string item = id.uuidString().substr(0, 8);
            const std::vector<std::string> tags = ItemFile::decodeOverview(*bytes, *keys_).overview.tags;
            if (std::find(tags.begin(), tags.end(), "conflict") == tags.end()) continue;
            if (editors_[id].size() == 1)
                return "computer " + std::to_string(c) + " holds " + item + ", which computer " +
                       std::to_string(*editors_[id].begin()) + " alone saved, tagged as a conflict";
            if (!options_.conflictsOnTakenWork || concurrent_.contains(id)) continue;
            return "computer " + std::to_string(c) + " holds " + item +
                   ", which no two computers saved side by side, tagged as a conflict after one took another's work";
        }
        return std::nullopt;
    }

    // MARK: Merges

    // The item file computer c's save left (whether the save finished or the computer crashed in it) is no merge.
    void noteSaved(Machine& machine, int c, const UUID& id) {
        editors_[id].insert(c);
        ++savesOn_[{c, id.uuidString()}];
        if (auto bytes = machine.computer.vault->itemData(id)) madeOrSent_.insert(GitBlob::sha(*bytes));
    }

    // An item file a sync sends that no save made and nobody sent before is a merge, made against the remote copy
    // the upload replaces (its If-Match); a computer that merges again against the same copy, with no save of the
    // item there in between, did the work twice.
    // With conflictsOnTakenWork, a merge of two copies one of which only took the other's work is a false conflict
    // too, whatever else the item met.
    void noteMerge(int c, const InterceptedCall& call, const MergeSides& sides) {
        if (call.method != InterceptedCall::Method::put || !call.ifMatch ||
            call.path.rfind(RemotePaths::itemsPrefix, 0) != 0)
            return;
        if (!madeOrSent_.insert(GitBlob::sha(call.data)).second) return;
        std::optional<UUID> id = RemotePaths::itemID(call.path);
        int saves = id ? savesOn_[{c, id->uuidString()}] : 0;
        if (!mergedAgainst_.insert({c, call.path, *call.ifMatch, saves}).second && !repeatedMerge_)
            repeatedMerge_ = "computer " + std::to_string(c) + " merged " + call.path + " twice against one remote copy";
        // A deletion is work that no password value shows: items someone deleted are left out.
        if (options_.conflictsOnTakenWork && !takenWorkMerged_ && id && !deletedItems_.contains(*id) &&
            sides.mergedTakenWork(call, *keys_))
            takenWorkMerged_ = "computer " + std::to_string(c) + " merged " +
                               call.path.substr(RemotePaths::itemsPrefix.size(), 8) +
                               " with a copy that had only taken its work, a conflict after one took another's work";
    }

    // The first hotItems items.
    std::vector<UUID> hotItems() const {
        return {items_.begin(), items_.begin() + std::min<size_t>(items_.size(), options_.hotItems)};
    }

    // MARK: Report

    void log(std::string line) { steps_.push_back(std::move(line)); }

    std::string report(const std::string& failure) const {
        std::ostringstream text;
        text << "schedule " << seed_ << " (" << options_.computers << " computers) failed: " << failure
             << "\nreplay it with DROVANE_SIM_SEED=" << seed_ << "\nsteps:\n";
        for (const std::string& step : steps_) text << "  " << step << "\n";
        text << "items at the end:\n";
        for (size_t c = 0; c < machines_.size(); ++c) {
            if (!machines_[c]->computer.vault) {
                text << "  computer " << c << ": never had a vault\n";  // the set-up failed before it made one
                continue;
            }
            try {
                VaultStore& vault = *machines_[c]->computer.vault;
                auto values = heldValues(vault, *keys_, items_);
                for (const UUID& id : items_) {
                    auto bytes = vault.itemData(id);
                    text << "  computer " << c << " " << id.uuidString().substr(0, 8);
                    if (!bytes) {
                        text << " absent\n";
                        continue;
                    }
                    ItemFileHeader header = ItemFileHeader::decode(*bytes);
                    text << " version " << header.version() << (header.deleted() ? " deleted" : "") << ":";
                    for (const std::string& value : values[id]) text << " " << value;
                    text << "\n";
                }
            } catch (const std::exception& error) {
                text << "  computer " << c << ": " << error.what() << "\n";
            }
        }
        return text.str();
    }

    SeededRandomBytes randomBytes_;  // first: the last runs, released as the schedule ends, still draw from it
    const SimulationOptions& options_;
    SimulationThreads& threads_;
    uint64_t seed_;
    std::mt19937_64 random_;      // the schedule's choices
    std::mt19937_64 incidental_;  // what the choices leave open (clock skews, item identifiers), apart from them
    std::mt19937_64 faults_;      // faults of remote calls, apart from both
    std::mt19937_64 localCrashes_;  // crashes between local writes, apart from all three
    ScheduleClock clock_;
    bool manyPasswordChanges_;
    TempDir folder_{scratchParent()};
    RemoteOpener openRemote_;
    Baton baton_;
    std::vector<std::unique_ptr<Machine>> machines_;
    std::vector<std::shared_ptr<SyncRun>> allRuns_;
    std::unique_ptr<VaultKeys> keys_;  // of the vault every computer holds
    std::vector<UUID> items_;
    std::vector<std::pair<UUID, std::string>> saves_;
    std::set<std::pair<UUID, std::string>> deleted_;
    std::map<UUID, int> editsOf_;
    std::map<UUID, std::set<int>> editors_;  // the computers that saved each item
    std::map<UUID, std::vector<std::pair<int, std::string>>> savedValues_;  // by item: computer and value, in order
    std::set<UUID> concurrent_;  // items two computers saved (or one deleted) without the other's work in view
    std::set<UUID> deletedItems_;
    std::set<std::string> madeOrSent_;       // item files saves made or syncs sent, as blob identifiers
    std::map<std::pair<int, std::string>, int> savesOn_;  // by computer and item key
    // The merges made: computer, path, the remote copy's ETag, the saves of the item on that computer until then.
    std::set<std::tuple<int, std::string, std::string, int>> mergedAgainst_;
    std::optional<std::string> repeatedMerge_;
    std::optional<std::string> takenWorkMerged_;
    std::optional<std::string> pastTheCapAfterASave_;
    std::vector<std::string> passwords_;
    std::vector<std::string> steps_;
    std::vector<std::string> faultLog_;  // what the syncs' faults did, logged by the controller
    int runCounter_ = 0;
    int valueCounter_ = 0;
};

}  // namespace

SyncSimulation::SyncSimulation(SimulationOptions options)
    : options_(std::move(options)), threads_(std::make_shared<SimulationThreads>()) {}

std::optional<std::string> SyncSimulation::run(uint64_t seed) const {
    return Schedule(options_, *threads_, seed).run();
}

std::vector<uint64_t> SyncSimulation::seeds(uint64_t first, int count) {
    if (const char* replay = std::getenv("DROVANE_SIM_SEED")) return {std::strtoull(replay, nullptr, 10)};
    if (const char* schedules = std::getenv("DROVANE_SIM_SCHEDULES")) count = std::atoi(schedules);
    std::vector<uint64_t> seeds;
    for (int i = 0; i < count; ++i) seeds.push_back(first + static_cast<uint64_t>(i));
    return seeds;
}

void SyncSimulation::expectSchedulesPass(uint64_t first, int count) const {
    int failures = 0;
    for (uint64_t seed : seeds(first, count)) {
        if (auto failure = run(seed)) {
            ADD_FAILURE() << *failure;
            if (++failures == 3) return;
        }
    }
}

int SyncSimulation::runCampaign(uint64_t first, int count) const {
    static const std::pair<const char*, const char*> kinds[] = {
        {"lost the saved value", "lost values"},
        {"twice against one remote copy", "repeated merges"},
        {"alone saved, tagged as a conflict", "conflict tags on items one computer alone saved"},
        {"after one took another's work", "conflict tags after one computer took another's work"},
        {"past its cap", "histories past the cap after a save"}};
    std::map<std::string, int> counted;
    int schedules = 0, failures = 0;
    for (uint64_t seed : seeds(first, count)) {
        ++schedules;
        std::optional<std::string> failure = run(seed);
        if (!failure) continue;
        std::string line = failure->substr(0, failure->find('\n'));
        std::string kind = "other failures";
        for (const auto& [text, name] : kinds)
            if (line.find(text) != std::string::npos) kind = name;
        ++counted[kind];
        if (++failures <= 3) ADD_FAILURE() << *failure;
        std::cout << line << "\n";
    }
    std::cout << schedules << " schedules, " << failures << " failed";
    for (const auto& [kind, number] : counted) std::cout << "; " << kind << ": " << number;
    std::cout << std::endl;
    return failures;
}

}  // namespace drovane::test
