// A campaign run by hand (--gtest_also_run_disabled_tests; DROVANE_SIM_SCHEDULES sizes it, DROVANE_SIM_SEED replays
// the choices of one schedule, though not the threads' timing): three computers through each real store, each
// syncing on a thread of its own beside the person's saves, as the program does, and killed at random points: at a
// remote call or a write into its vault folder that its sync draws, or whenever the schedule says. A killed sync
// stops where it is and leaves nothing more behind (every later write of it is refused), and the computer starts
// again from its vault folder. The person keeps one edit in three open across steps (read, syncs go on, then saved),
// as the program's Edit sheet does. Afterwards the computers sync in turn until nothing moves, and the campaign counts
// the schedules that lost a value some save wrote (a password, notes, a username, a title or an address), brought back
// a tag some save removed (every item starts with removable tags, one save in four removes one, and no save adds one
// back), merged twice against one remote copy, or tagged as a conflict an item that only one computer saved or whose
// computers each saved it on a copy showing the others' last saves.
//
// A second campaign gives each computer fields of its own: computer 0 changes the password, 1 the notes, 2 the user
// name or the title, and each removes only tags and addresses of its own (every item starts with two of each for every
// computer). No field is ever changed by two computers, so every merge must go field by field against a copy both
// sides held: it counts the merges that tagged an item as a conflict and the items left tagged (both must be 0), and
// the removed tags and addresses that came back (0). A few schedules of it run in the suite on a folder and on Git.
// By hand it also runs over long stretches (a few items through dozens of copies, computers offline for a while) and
// with one computer's clock an hour ahead in every schedule.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <thread>
#include <tuple>

#include "Crypto/VaultKeys.h"
#include "Model/ItemFile.h"
#include "RealStoreRemotes.h"
#include "Store/AtomicFile.h"
#include "Support/MergeSides.h"
#include "Support/SyncComputer.h"
#include "Support/SyncSimulation.h"
#include "Support/TempDir.h"
#include "Sync/GitBlob.h"
#include "Sync/RemotePaths.h"
#include "Sync/SyncError.h"

namespace drovane::test {
namespace {

namespace fs = std::filesystem;

constexpr int computerCount = 3;
constexpr uint64_t killOneIn = 40;  // of a sync's remote calls and local writes
constexpr int removableTags = 6;    // each item's tags "r0" .. "r5" at the start

bool isRemovable(const std::string& tag) { return tag.size() == 2 && tag[0] == 'r'; }

// With fields of their own, computer c removes only the tags "r<2c>" and "r<2c+1>" and the addresses of the same
// numbers.
std::string removableAddress(int number) { return "https://r" + std::to_string(number) + ".example.com"; }
bool isOwnEntry(const std::string& entry, int computer) {
    for (int number : {2 * computer, 2 * computer + 1})
        if (entry == "r" + std::to_string(number) || entry == removableAddress(number)) return true;
    return false;
}

// What each computer changes: any field (every save writes a password), or, for the campaign without conflicts,
// fields of its own.
enum class Fields { any, ownPerComputer };

// The computers' clocks: one computer in four schedules an hour behind or ahead, or one an hour ahead in every one.
enum class Clocks { sometimesOff, oneAnHourAhead };

// How long a schedule runs and over how many items. The short one spreads a few saves over each item; the long one
// takes each item through dozens of copies, far more than a copy's record names, while computers go offline for
// stretches (as a laptop does) and come back to copies many uploads later than the one they last held.
struct Shape {
    int steps;
    int items;
};
constexpr Shape shortShape{80, 8}, longShape{240, 3};

// How a killed sync leaves: not a std::exception, so that no handler on the way takes it for an error to live with.
struct Killed {};

// Every value of the item's file in `vault`, current and earlier, whatever its field; none when it is absent.
std::set<std::string> heldValues(VaultStore& vault, const VaultKeys& keys, const UUID& id) {
    auto bytes = vault.itemData(id);
    return bytes ? itemValues(*bytes, keys) : std::set<std::string>();
}

// An edit the person keeps open, as in the program's Edit sheet: the item as read, saved at a later step.
struct OpenEdit {
    VaultStore::ItemCopy copy;
    std::set<std::string> shown;  // every value the copy held: what the person saw
};

struct Computer {
    int number = 0;
    int incarnation = 0;
    SyncComputer view;  // this incarnation's vault, remote and clock
    std::thread syncThread;
    std::mutex mutex;
    std::condition_variable changed;
    bool requested = false;  // a sync is asked for (requests made meanwhile collapse into one)
    bool running = false;
    bool stopping = false;
    std::atomic<bool> killed{false};
    std::mt19937_64 killDraws;                        // the sync thread's alone
    std::map<UUID, std::set<std::string>> hadValues;  // each item's values this computer's copies held before a save
    std::optional<OpenEdit> open;                     // the steps' alone; a kill closes it unsaved
    int offlineUntil = 0;                             // the steps' alone: no sync starts before this step
};

class Schedule {
  public:
    Schedule(std::function<RemoteOpener()> makeRemote, uint64_t seed, Fields fields = Fields::any,
             Clocks clocks = Clocks::sometimesOff, Shape shape = shortShape)
        : makeRemote_(std::move(makeRemote)),
          seed_(seed),
          fields_(fields),
          clocks_(clocks),
          shape_(shape),
          random_(seed) {}

    ~Schedule() {
        for (auto& computer : computers_) stopSyncThread(*computer, false);
    }

    // What failed, one line each (none: every check holds).
    std::vector<std::string> run() {
        try {
            setUp();
            for (step_ = 0; step_ < shape_.steps; ++step_) takeStep();
            for (auto& computer : computers_) {
                if (computer->killed) restart(*computer);
                if (computer->open) saveOpenEdit(*computer);
                stopSyncThread(*computer, false);
            }
            if (auto failure = syncUntilQuiet()) return {*failure};
            return check();
        } catch (const std::exception& error) {
            return {std::string("the schedule itself failed: ") + error.what()};
        }
    }

    std::string report(const std::vector<std::string>& failures) {
        std::lock_guard lock(logMutex_);
        std::ostringstream text;
        text << "schedule " << seed_ << " failed:\n";
        for (const std::string& failure : failures) text << "  " << failure << "\n";
        text << "steps:\n";
        for (const std::string& step : steps_) text << "  " << step << "\n";
        return text.str();
    }

    int kills() const { return kills_; }
    int saves() const { return saveCount_; }
    // The values the saves wrote, and those lost, by field.
    const std::map<std::string, int>& written() const { return written_; }
    const std::map<std::string, int>& lost() const { return lost_; }
    // Tags and addresses that saves removed, and those that came back.
    int removedTags() const {
        int removed = 0;
        for (const auto& [id, entries] : removed_) removed += static_cast<int>(entries.size());
        return removed;
    }
    int cameBack() const { return cameBack_; }
    // Merges that tagged an item as a conflict, and the items left tagged at the end.
    int conflictingMerges() const { return conflictingMerges_; }
    int taggedItems() const { return taggedItems_; }

  private:
    // MARK: Set-up

    void setUp() {
        openRemote_ = makeRemote_();
        for (int c = 0; c < computerCount; ++c) {
            auto computer = std::make_unique<Computer>();
            computer->number = c;
            computer->killDraws.seed(seed_ * 31 + static_cast<uint64_t>(c));
            computers_.push_back(std::move(computer));
        }
        // One computer in four schedules runs an hour behind or ahead (or one always ahead).
        int skewed = pick(4) == 0 ? pick(computerCount) : -1;
        double skew = pick(2) == 0 ? -3600 : 3600;
        if (clocks_ == Clocks::oneAnHourAhead) {
            skewed = static_cast<int>(seed_ % computerCount);
            skew = 3600;
        }
        for (int c = 0; c < computerCount; ++c) {
            WallClock clock = c == skewed ? WallClock([skew] { return now() + skew; }) : WallClock(now);
            const fs::path folder = folder_ / ("computer-" + std::to_string(c));
            if (c == 0) {
                computers_[0]->view = SyncComputer::withNewVault(openerIndex(0, 0), folder, openRemote_, clock);
                keys_ = computers_[0]->view.vault->withVaultKey(
                    [](const SecureBytes& key) { return std::make_unique<VaultKeys>(key); });
                for (int i = 0; i < shape_.items; ++i) {
                    std::string value = nextValue(0);
                    items_.push_back(computers_[0]->view.add("item " + std::to_string(i), value));
                    computers_[0]->view.edit(items_.back(), [&](ItemOverview& overview, ItemDetails&) {
                        for (int tag = 0; tag < removableTags; ++tag) {
                            overview.tags.push_back("r" + std::to_string(tag));
                            if (fields_ == Fields::ownPerComputer) overview.urls.push_back(removableAddress(tag));
                        }
                    });
                    saved(*computers_[0], items_.back(), {{"password", value}});
                }
                computers_[0]->view.sync();
            } else {
                computers_[c]->view =
                    SyncComputer::joining(openerIndex(c, 0), folder, openRemote_, SyncComputer::masterPassword, clock);
            }
        }
        if (skewed >= 0) log("the clock of computer " + std::to_string(skewed) + " is off by " + std::to_string(skew));
        for (auto& computer : computers_) startSyncThread(*computer);
    }

    int openerIndex(int computer, int incarnation) const { return computer + (computerCount + 1) * incarnation; }

    std::string nextValue(int computer) { return "c" + std::to_string(computer) + "-v" + std::to_string(++values_); }

    int pick(int bound) { return static_cast<int>(random_() % static_cast<uint64_t>(bound)); }

    // MARK: The sync threads

    void startSyncThread(Computer& computer) {
        computer.killed = false;
        computer.stopping = false;
        computer.requested = step_ >= computer.offlineUntil;  // the program syncs at once after unlocking
        computer.syncThread = std::thread([this, &computer, view = computer.view] { syncLoop(computer, view); });
    }

    // Stops the sync thread: killed, at its next remote call or local write (a sync under way leaves what it did so
    // far and nothing more); otherwise after the sync under way.
    void stopSyncThread(Computer& computer, bool killing) {
        if (!computer.syncThread.joinable()) return;
        {
            std::lock_guard lock(computer.mutex);
            computer.stopping = true;
            if (killing) computer.killed = true;
        }
        computer.changed.notify_all();
        computer.syncThread.join();
    }

    // A kill drawn by, or ordered for, the sync thread of `computer`.
    void killPoint(Computer& computer, const std::string& where) {
        if (computer.killed) throw Killed{};
        if (computer.killDraws() % killOneIn != 0) return;
        computer.killed = true;
        std::lock_guard lock(logMutex_);
        steps_.push_back("computer " + std::to_string(computer.number) + " is killed before " + where);
        ++kills_;
        throw Killed{};
    }

    void syncLoop(Computer& computer, SyncComputer view) {
        const fs::path folder = view.folder;
        AtomicFile::ScopedWriteHook writes([&](const fs::path& path) {
            const fs::path within = path.lexically_relative(folder);
            if (!within.empty() && *within.begin() != "..") killPoint(computer, "writing " + within.string());
        });
        for (;;) {
            {
                std::unique_lock lock(computer.mutex);
                computer.changed.wait(lock, [&] { return computer.requested || computer.stopping; });
                if (computer.stopping && (computer.killed || !computer.requested)) break;
                computer.requested = false;
                computer.running = true;
            }
            try {
                MergeSides sides;
                view.sync(
                    [&](const InterceptedCall& call) {
                        sides.before(*view.vault, call);
                        noteMerge(computer.number, call, sides);  // a merge is made even when its upload is cut
                        killPoint(computer, "its " + named(call));
                    },
                    nullptr, [&](const InterceptedCall& call) { sides.after(call); });
            } catch (const Killed&) {
            } catch (const SyncError& error) {
                // A busy remote or a race lost three times over turns a sync away; the next one goes on.
                if (!computer.killed && !error.isBusy() && !error.isConflict()) failed(computer, error.what());
            } catch (const std::exception& error) {
                if (!computer.killed) failed(computer, error.what());
            }
            {
                std::lock_guard lock(computer.mutex);
                computer.running = false;
            }
            computer.changed.notify_all();
            if (computer.killed) break;
        }
    }

    static std::string named(const InterceptedCall& call) {
        static const char* const methods[] = {"get", "put", "list", "remove"};
        return std::string(methods[static_cast<int>(call.method)]) + " " + call.path;
    }

    void failed(const Computer& computer, const std::string& error) {
        std::lock_guard lock(logMutex_);
        if (!syncFailure_) syncFailure_ = "computer " + std::to_string(computer.number) + "'s sync failed: " + error;
    }

    // Asks for a sync, which an offline computer cannot make.
    void request(Computer& computer) {
        if (step_ < computer.offlineUntil) return;
        {
            std::lock_guard lock(computer.mutex);
            computer.requested = true;
        }
        computer.changed.notify_all();
    }

    void awaitIdle(Computer& computer) {
        std::unique_lock lock(computer.mutex);
        computer.changed.wait(lock, [&] { return (!computer.running && !computer.requested) || computer.killed; });
    }

    // MARK: Steps

    void takeStep() {
        Computer& computer = *computers_[pick(computerCount)];
        if (computer.killed) restart(computer);  // a dead program saves nothing: it starts again first
        const int roll = pick(100);
        if (roll < 50) {
            edit(computer);
            if (pick(2) == 0) request(computer);  // the program syncs shortly after an edit
        } else if (roll < 74) {
            request(computer);
        } else if (roll < 86) {
            awaitIdle(computer);
        } else if (roll < 88) {
            computer.offlineUntil = step_ + 20 + pick(60);
            log("computer " + std::to_string(computer.number) + " is offline until step " +
                std::to_string(computer.offlineUntil));
        } else {
            log("computer " + std::to_string(computer.number) + " is killed now");
            ++kills_;
            stopSyncThread(computer, true);
        }
    }

    void restart(Computer& computer) {
        stopSyncThread(computer, true);
        computer.open.reset();  // the program died with its sheet
        computer.view.index = openerIndex(computer.number, ++computer.incarnation);
        computer.view.restart();
        log("computer " + std::to_string(computer.number) + " starts again");
        startSyncThread(computer);
    }

    // The person saves an item, under the vault's lock so that what the copy held and what the save made are known
    // exactly, while the sync thread goes on beside it: at once, or, one time in three, reading the item now and
    // saving it at a later step, whatever the sync thread took meanwhile, as the program's Edit sheet does. Items are
    // many, so that most are saved by one computer after another, each taking the others' work, and only some side
    // by side.
    void edit(Computer& computer) {
        if (computer.open) return saveOpenEdit(computer);
        const UUID id = items_[pick(shape_.items)];
        const bool keptOpen = pick(3) == 0;
        computer.view.vault->withVaultKey([&](const SecureBytes&) {
            OpenEdit read{computer.view.openEdit(id), heldValues(*computer.view.vault, *keys_, id)};
            if (keptOpen)
                computer.open = std::move(read);
            else
                save(computer, std::move(read));
        });
        if (keptOpen)
            log("computer " + std::to_string(computer.number) + " opens " + id.uuidString().substr(0, 8) +
                " for an edit");
    }

    void saveOpenEdit(Computer& computer) {
        computer.view.vault->withVaultKey([&](const SecureBytes&) { save(computer, std::move(*computer.open)); });
        computer.open.reset();
    }

    // Saves the edit of `read`, under the vault's lock.
    void save(Computer& computer, OpenEdit read) {
        const UUID id = read.copy.overview.id();
        computer.hadValues[id].insert(read.shown.begin(), read.shown.end());
        // A save on a copy that does not show another computer's last value of the item is made beside it.
        std::map<int, std::string> lastOf;
        for (const auto& [other, earlier] : savedValues_[id]) lastOf[other] = earlier;
        for (const auto& [other, last] : lastOf)
            if (other != computer.number && !computer.hadValues[id].contains(last)) concurrent_.insert(id);
        const std::string value = nextValue(computer.number);
        if (fields_ == Fields::ownPerComputer) return saveOwnFields(computer, std::move(read.copy), value);
        const int alsoChanging = values_ % 5;  // by turns another field too: the notes, username, title or address
        std::vector<std::string>& tags = read.copy.overview.tags;
        if (auto removable = std::find_if(tags.begin(), tags.end(), isRemovable);
            values_ % 4 == 0 && removable != tags.end()) {
            removed_[id].insert(*removable);
            log("computer " + std::to_string(computer.number) + " removes the tag " + *removable + " of " +
                id.uuidString().substr(0, 8));
            tags.erase(removable);
        }
        computer.view.saveOpenEdit(std::move(read.copy), value, alsoChanging);
        saved(computer, id, SyncComputer::editedValues(value, alsoChanging));
        log("computer " + std::to_string(computer.number) + " sets " + id.uuidString().substr(0, 8) + " to " + value);
    }

    // A save that changes only the fields of `computer`'s own (computer 0 the password, 1 the notes, 2 the user name
    // or, by turns, the title) and, one save in four, removes one of its own tags or addresses.
    void saveOwnFields(Computer& computer, VaultStore::ItemCopy copy, const std::string& value) {
        const UUID id = copy.overview.id();
        static const char* const fieldOf[] = {"password", "notes", "username"};
        std::string field = fieldOf[computer.number];
        if (field == "username" && values_ % 2 == 0) field = "title";
        if (field == "password" || field == "notes") copy.details.fields[field] = value;
        if (field == "username") copy.overview.username = value;
        if (field == "title") copy.overview.title = value;
        if (values_ % 4 == 0) {
            std::vector<std::string>& entries = values_ % 8 == 0 ? copy.overview.tags : copy.overview.urls;
            if (auto own = std::find_if(entries.begin(), entries.end(),
                                        [&](const std::string& entry) { return isOwnEntry(entry, computer.number); });
                own != entries.end()) {
                removed_[id].insert(*own);
                log("computer " + std::to_string(computer.number) + " removes " + *own + " of " +
                    id.uuidString().substr(0, 8));
                entries.erase(own);
            }
        }
        computer.view.vault->save(copy.overview, copy.details, copy.base);
        saved(computer, id, {{field, value}});
        log("computer " + std::to_string(computer.number) + " sets the " + field + " of " +
            id.uuidString().substr(0, 8) + " to " + value);
    }

    // `values` (the password first) are what the save wrote, by field.
    void saved(Computer& computer, const UUID& id, const std::vector<std::pair<std::string, std::string>>& values) {
        ++saveCount_;
        for (const auto& [field, value] : values) {
            saves_.push_back({id, field, value});
            ++written_[field];
        }
        savedValues_[id].push_back({computer.number, values.front().second});
        editors_[id].insert(computer.number);
        std::lock_guard lock(logMutex_);
        ++savesOn_[{computer.number, id.uuidString()}];
        madeOrSent_.insert(GitBlob::sha(*computer.view.vault->itemData(id)));
    }

    // An item file a sync sends that no save made and nobody sent before is a merge, made against the remote copy
    // its upload replaces; merging again against that copy, with no save of the item in between, is the work twice.
    void noteMerge(int computer, const InterceptedCall& call, const MergeSides& sides) {
        if (call.method != InterceptedCall::Method::put || !call.ifMatch ||
            call.path.rfind(RemotePaths::itemsPrefix, 0) != 0)
            return;
        std::lock_guard lock(logMutex_);
        if (!madeOrSent_.insert(GitBlob::sha(call.data)).second) return;
        std::optional<UUID> id = RemotePaths::itemID(call.path);
        int saves = id ? savesOn_[{computer, id->uuidString()}] : 0;
        if (!mergedAgainst_.insert({computer, call.path, *call.ifMatch, saves}).second && !repeatedMerge_)
            repeatedMerge_ =
                "computer " + std::to_string(computer) + " merged " + call.path + " twice against one remote copy";
        if (sides.tagsAnew(call, "conflict", *keys_)) {
            ++conflictingMerges_;
            conflictingMergeLines_.push_back("computer " + std::to_string(computer) + " merged " +
                                             call.path.substr(RemotePaths::itemsPrefix.size(), 8) +
                                             " into a conflict, though no field was changed by two computers");
        }
        // Telling taken work by password values needs every save to write one.
        if (fields_ == Fields::any && sides.mergedTakenWork(call, *keys_))
            takenWorkMerged_.push_back("computer " + std::to_string(computer) + " merged " +
                                       call.path.substr(RemotePaths::itemsPrefix.size(), 8) +
                                       " with a copy that had only taken its work, or whose work it had only taken");
    }

    // MARK: Quiet and checks

    std::optional<std::string> syncUntilQuiet() {
        for (int pass = 1; pass <= 8; ++pass) {
            bool quiet = true;
            for (auto& computer : computers_) {
                try {
                    MergeSides sides;
                    SyncReport report = computer->view.sync(
                        [&](const InterceptedCall& call) {
                            sides.before(*computer->view.vault, call);
                            noteMerge(computer->number, call, sides);
                        },
                        nullptr, [&](const InterceptedCall& call) { sides.after(call); });
                    quiet = quiet && report.pulled == 0 && report.pushed == 0 && report.conflicts == 0;
                } catch (const std::exception& error) {
                    return "computer " + std::to_string(computer->number) + " is left failing: " + error.what();
                }
            }
            if (quiet) return std::nullopt;
        }
        return std::string("the computers never settle");
    }

    // Every failure the schedule left, one line each: lost values and false conflicts item by item.
    std::vector<std::string> check() {
        std::vector<std::string> failures;
        const std::map<std::string, Bytes> files = computers_[0]->view.itemFiles();
        for (int c = 1; c < computerCount; ++c)
            if (computers_[c]->view.itemFiles() != files)
                failures.push_back("computer " + std::to_string(c) + " holds other item files than computer 0");
        std::map<UUID, std::set<std::string>> shown;
        for (const auto& computer : computers_)
            for (const auto& [id, values] : computer->hadValues) shown[id].insert(values.begin(), values.end());
        for (const auto& computer : computers_)
            for (const auto& [id, field, value] : saves_)
                if (!shown[id].contains(value) && !heldValues(*computer->view.vault, *keys_, id).contains(value)) {
                    ++lost_[field];
                    failures.push_back("computer " + std::to_string(computer->number) + " lost the saved value " +
                                       value + " (" + field + ") of " + id.uuidString().substr(0, 8) +
                                       ", which no save has shown since");
                }
        for (const auto& [id, removed] : removed_) {
            auto bytes = computers_[0]->view.vault->itemData(id);
            const ItemOverview overview = ItemFile::decodeOverview(*bytes, *keys_).overview;
            for (const std::vector<std::string>* entries : {&overview.tags, &overview.urls})
                for (const std::string& entry : *entries)
                    if (removed.contains(entry)) {
                        ++cameBack_;
                        failures.push_back("the removed tag or address " + entry + " of " +
                                           id.uuidString().substr(0, 8) + " came back");
                    }
        }
        if (repeatedMerge_) failures.push_back(*repeatedMerge_);
        if (fields_ == Fields::ownPerComputer)
            failures.insert(failures.end(), conflictingMergeLines_.begin(), conflictingMergeLines_.end());
        failures.insert(failures.end(), takenWorkMerged_.begin(), takenWorkMerged_.end());
        if (syncFailure_) failures.push_back(*syncFailure_);
        for (const UUID& id : items_) {
            auto bytes = computers_[0]->view.vault->itemData(id);
            const std::vector<std::string> tags = ItemFile::decodeOverview(*bytes, *keys_).overview.tags;
            if (std::find(tags.begin(), tags.end(), "conflict") == tags.end()) continue;
            ++taggedItems_;
            const std::string item = id.uuidString().substr(0, 8);
            if (fields_ == Fields::ownPerComputer)
                failures.push_back(item + " is tagged as a conflict, though no field was changed by two computers");
            else if (editors_[id].size() == 1)
                failures.push_back(item + ", which computer " + std::to_string(*editors_[id].begin()) +
                                   " alone saved, is tagged as a conflict");
            else if (!concurrent_.contains(id))
                failures.push_back(item +
                                   ", which no two computers saved side by side, is tagged as a conflict "
                                   "after one took another's work");
        }
        return failures;
    }

    void log(std::string line) {
        std::lock_guard lock(logMutex_);
        steps_.push_back(std::move(line));
    }

    std::function<RemoteOpener()> makeRemote_;
    uint64_t seed_;
    Fields fields_;
    Clocks clocks_;
    Shape shape_;
    std::mt19937_64 random_;
    int step_ = 0;
    TempDir folder_;
    RemoteOpener openRemote_;
    std::vector<std::unique_ptr<Computer>> computers_;
    std::unique_ptr<VaultKeys> keys_;
    std::vector<UUID> items_;
    struct Written {
        UUID id;
        std::string field;
        std::string value;
    };
    std::vector<Written> saves_;
    int saveCount_ = 0;
    std::map<std::string, int> written_, lost_;
    std::map<UUID, std::vector<std::pair<int, std::string>>> savedValues_;
    std::map<UUID, std::set<int>> editors_;
    std::set<UUID> concurrent_;
    std::map<UUID, std::set<std::string>> removed_;  // tags and addresses saves removed
    int cameBack_ = 0;
    int conflictingMerges_ = 0, taggedItems_ = 0;
    int values_ = 0;
    int kills_ = 0;
    std::mutex logMutex_;  // guards what the sync threads touch too: the steps and the merge bookkeeping
    std::vector<std::string> steps_;
    std::set<std::string> madeOrSent_;
    std::map<std::pair<int, std::string>, int> savesOn_;
    std::set<std::tuple<int, std::string, std::string, int>> mergedAgainst_;
    std::optional<std::string> repeatedMerge_;
    std::vector<std::string> takenWorkMerged_;
    std::vector<std::string> conflictingMergeLines_;
    std::optional<std::string> syncFailure_;
};

struct KillCampaign {
    const char* label;
    std::function<RemoteOpener()> makeRemote;
    std::function<void()> startServer;
    uint64_t firstSeed;
};

void PrintTo(const KillCampaign& campaign, std::ostream* out) { *out << campaign.label; }

class ConcurrentKillCampaign : public testing::TestWithParam<KillCampaign> {};

// Runs the schedules of seeds(first, count) and prints what they found by kind; the first three failing schedules
// fail the test with their steps.
void runCampaign(const KillCampaign& campaign, Fields fields, uint64_t first, int count,
                 Clocks clocks = Clocks::sometimesOff, Shape shape = shortShape) {
    static const std::pair<const char*, const char*> kinds[] = {
        {"lost the saved value", "lost values"},
        {"came back", "removed tags or addresses that came back"},
        {"twice against one remote copy", "repeated merges"},
        {"alone saved", "conflict tags on items one computer alone saved"},
        {"after one took another's work", "conflict tags on items no two computers saved side by side"},
        {"had only taken", "merges (and conflict tags) of a copy with one that had only taken its work"},
        {"into a conflict", "conflicting merges"},
        {"is tagged as a conflict, though", "items tagged as a conflict"}};
    std::map<std::string, int> counted, written, lost;
    int schedules = 0, failures = 0, kills = 0, saves = 0, removed = 0, cameBack = 0, conflicting = 0, tagged = 0;
    for (uint64_t seed : SyncSimulation::seeds(first, count)) {
        ++schedules;
        Schedule schedule(campaign.makeRemote, seed, fields, clocks, shape);
        const std::vector<std::string> found = schedule.run();
        kills += schedule.kills();
        saves += schedule.saves();
        removed += schedule.removedTags();
        cameBack += schedule.cameBack();
        conflicting += schedule.conflictingMerges();
        tagged += schedule.taggedItems();
        for (const auto& [field, number] : schedule.written()) written[field] += number;
        for (const auto& [field, number] : schedule.lost()) lost[field] += number;
        if (found.empty()) continue;
        for (const std::string& line : found) {
            std::string kind = "other failures";
            for (const auto& [text, name] : kinds)
                if (line.find(text) != std::string::npos) kind = name;
            ++counted[kind];
            std::cout << "schedule " << seed << ": " << line << "\n";
        }
        if (++failures <= 3) ADD_FAILURE() << schedule.report(found);
    }
    std::cout << schedules << " schedules, " << saves << " saves, " << kills << " kills, " << failures
              << " schedules failed";
    for (const auto& [kind, number] : counted) std::cout << "; " << kind << ": " << number;
    std::cout << "\nvalues written (lost) by field:";
    for (const auto& [field, number] : written)
        std::cout << " " << field << " " << number << " (" << lost[field] << ")";
    std::cout << "\ntags and addresses removed (came back): " << removed << " (" << cameBack << ")";
    std::cout << "\nmerges that tagged a conflict: " << conflicting << "; items left tagged: " << tagged << std::endl;
}

TEST_P(ConcurrentKillCampaign, DISABLED_SyncBesideSavesWithKills) {
    ASSERT_TRUE(serverStarted(GetParam().startServer));
    runCampaign(GetParam(), Fields::any, GetParam().firstSeed, 10);
}

TEST_P(ConcurrentKillCampaign, DISABLED_SyncBesideSavesWithKillsOnFieldsOfTheirOwn) {
    ASSERT_TRUE(serverStarted(GetParam().startServer));
    runCampaign(GetParam(), Fields::ownPerComputer, GetParam().firstSeed + 50000, 10);
}

// Each item through dozens of copies, with computers offline for stretches: a computer comes back to a copy whose
// record no longer names the one it last held, and still merges field by field.
TEST_P(ConcurrentKillCampaign, DISABLED_SyncBesideSavesWithKillsOnFieldsOfTheirOwnOverLongStretches) {
    ASSERT_TRUE(serverStarted(GetParam().startServer));
    runCampaign(GetParam(), Fields::ownPerComputer, GetParam().firstSeed + 60000, 10, Clocks::sometimesOff, longShape);
}

TEST_P(ConcurrentKillCampaign, DISABLED_SyncBesideSavesWithKillsOnFieldsOfTheirOwnWithAClockAnHourAhead) {
    ASSERT_TRUE(serverStarted(GetParam().startServer));
    runCampaign(GetParam(), Fields::ownPerComputer, GetParam().firstSeed + 70000, 10, Clocks::oneAnHourAhead,
                longShape);
}

INSTANTIATE_TEST_SUITE_P(ByHand, ConcurrentKillCampaign,
                         testing::Values(KillCampaign{"Folder", folderRemote, nullptr, 9000001},
                                         KillCampaign{"Git", gitRemote, nullptr, 9100001},
                                         KillCampaign{"ApacheWebDAV", webDAVRemote, startApache, 9200001},
                                         KillCampaign{"CephRGW", cephRemote, startCeph, 9300001}),
                         [](const testing::TestParamInfo<KillCampaign>& info) { return info.param.label; });

// A sample of the campaign on fields of their own, in the suite: a few schedules on a folder and on Git.
class SampledKillCampaign : public testing::TestWithParam<KillCampaign> {};

TEST_P(SampledKillCampaign, SyncBesideSavesWithKillsOnFieldsOfTheirOwnMakesNoConflict) {
    runCampaign(GetParam(), Fields::ownPerComputer, GetParam().firstSeed, 2);
}

INSTANTIATE_TEST_SUITE_P(InTheSuite, SampledKillCampaign,
                         testing::Values(KillCampaign{"Folder", folderRemote, nullptr, 9400001},
                                         KillCampaign{"Git", gitRemote, nullptr, 9500001}),
                         [](const testing::TestParamInfo<KillCampaign>& info) { return info.param.label; });

}  // namespace
}  // namespace drovane::test
