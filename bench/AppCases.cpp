// The desktop program's own main window over a copy of a bench vault, timed from the user's action to the list's
// next paint: unlocking, saving one item, typing one letter into the search field; the CPU an idle window with a
// focused search field takes; and how long Ctrl+V in the search field holds the window while the clipboard's owner
// never answers. The window runs on the offscreen platform unless a display is given ($DISPLAY), which the paste
// case needs.

#include <sys/resource.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "App/AppEnvironment.h"
#include "App/AppParts.h"
#include "App/MainWindow.h"
#include "AppIdentity.h"
#include "BenchVault.h"
#include "Cases.h"
#include "JobAndFloor.h"
#include "Platform/ClipboardImage.h"
#include "Platform/FileManagerReveal.h"
#include "Platform/SystemClipboard.h"
#include "Platform/SystemScheduler.h"
#include "Platform/ThreadPoolExecutor.h"
#include "Platform/UserDefaults.h"
#include "Platform/WindowClosingQuit.h"
#include "Search/SearchIndex.h"
#include "Session/AppSettings.h"
#include "Session/Clipboard.h"
#include "Session/VaultSession.h"
#include "Sync/SyncCoordinator.h"
#include "UI/Inputs/TextPastes.h"
#include "UI/Main/ItemList.h"
#include "UI/Main/SearchField.h"
#include "Update/UpdateManager.h"
#include "Vault/Support/HeldClipboard.h"

namespace drovane::bench {

namespace {

// The home, settings and default vault of the program are the bench's own; set before anything reads them.
const ScratchFolder& programHome() {
    static ScratchFolder home("app-home");
    static bool set = [] {
        ::setenv("HOME", home.path().c_str(), 1);
        for (const char* variable : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
            ::unsetenv(variable);
        if (!std::getenv("DISPLAY")) ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        return true;
    }();
    (void)set;
    return home;
}

// Made at the first app case and deleted by closeAppCases: a static QApplication would go after Qt's own statics.
QApplication*& madeApplication() {
    static QApplication* app = nullptr;
    return app;
}

QApplication& application() {
    programHome();
    static int argc = 1;
    static char name[] = "drovane-bench";
    static char* argv[] = {name, nullptr};
    QApplication*& app = madeApplication();
    if (!app) app = new QApplication(argc, argv);
    return *app;
}

// Ends a wait when the item list's viewport has painted after the wait was armed and `ready` holds. Watches the
// whole application, since the list is made anew at each unlock and paints in the same turn.
class ListPaint : public QObject {
  public:
    ListPaint() { QCoreApplication::instance()->installEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && isListViewport(watched)) painted_ = true;
        return false;
    }

    // Runs the event loop until the list has painted since this call and `ready()` holds (checked after each batch
    // of events, so the paint is complete). False after `limitSeconds`.
    template <class Ready>
    bool wait(Ready ready, double limitSeconds = 120) {
        painted_ = false;
        bool late = false;
        QTimer limit;
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, [&] { late = true; });
        limit.start(static_cast<int>(limitSeconds * 1000));
        while (!late) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            if (painted_ && ready()) return true;
        }
        return false;
    }

    bool painted() const { return painted_; }

  private:
    static bool isListViewport(QObject* watched) {
        auto* view = watched->parent() ? qobject_cast<QListView*>(watched->parent()) : nullptr;
        if (!view || view->viewport() != watched) return false;
        for (QObject* above = view->parent(); above; above = above->parent())
            if (qobject_cast<ItemList*>(above)) return true;
        return false;
    }

    bool painted_ = false;
};

// The program's long-lived parts as VaultApp makes them (no desktop idle time, no network monitor, no update
// checks) and its main window, shown, over the default vault.
class ProgramWindow {
  public:
    explicit ProgramWindow(const BenchVault& vault) {
        std::filesystem::path folder = AppIdentity::defaultVaultURL();
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder.parent_path());
        std::filesystem::copy(vault.folder(), folder, std::filesystem::copy_options::recursive);
        settings_.registerDefaults();
        VaultSession::Services services{.settings = settings_, .executor = executor_, .scheduler = scheduler_};
        services.writer = &writer_;
        services.clipboard = &clipboard_;
        services.makeSync = [this](VaultSession& session) -> std::unique_ptr<SessionSync> {
            auto coordinator = std::make_unique<SyncCoordinator>(
                session,
                SyncCoordinator::Services{.scheduler = scheduler_, .executor = executor_, .settings = settings_});
            sync_ = coordinator.get();
            return coordinator;
        };
        session_ = std::make_unique<VaultSession>(std::move(services));
        updates_ = std::make_unique<UpdateManager>(
            settings_, scheduler_, executor_, quit_, reveal_,
            UpdateManager::Configuration{{}, *AppVersion::parse("1.0"), programHome().path() / "updates", {}});
        const AppEnvironment environment{settings_, *session_, *sync_, *updates_, clipboard_, scheduler_, executor_};
        window_ = std::make_unique<MainWindow>(environment, AppParts::program(), [](AppMenu::Action, QWidget*) {});
        window_->resize(MainWindow::defaultSize);
        window_->show();
        window_->activateWindow();
        QCoreApplication::processEvents();
    }

    ~ProgramWindow() {
        window_.reset();
        session_->lock();
        QCoreApplication::processEvents();
    }

    VaultSession& session() { return *session_; }
    MainWindow& window() { return *window_; }
    ItemList* list() { return window_->showsLockScreen() ? nullptr : window_->findChild<ItemList*>(); }
    int rows() {
        ItemList* shown = list();
        return shown && shown->view()->model() ? shown->view()->model()->rowCount() : 0;
    }

    // Unlocks and waits for the first paint of a full list.
    bool unlock() {
        session_->unlock(QString::fromStdString(password));
        return paint_.wait([&] { return rows() > 0; });
    }
    void lock() {
        session_->lock();
        QTimer limit;
        limit.start(60000);
        while (!window_->showsLockScreen() && limit.isActive())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }

    // Runs `action` and waits for the first paint of the list after the list has taken in the change (its contents
    // were rebuilt: a typed letter may leave the same rows in place, only their marks change).
    template <class Action>
    bool changeAndPaint(Action action) {
        ItemList* shown = list();
        if (!shown) return false;
        bool rebuilt = false;
        auto link = QObject::connect(&shown->contents(), &ItemListContents::rebuilt, [&] { rebuilt = true; });
        action();
        bool painted = paint_.wait([&] { return rebuilt; });
        QObject::disconnect(link);
        return painted;
    }

    QLineEdit* searchEdit() {
        auto* field = window_->findChild<SearchField*>();
        return field ? field->edit() : nullptr;
    }

    static inline const std::string password = "correct horse battery staple";

  private:
    // The bench's home and the application come before any part reads the settings or makes a widget.
    struct Started {
        Started() { application(); }
    } started_;
    AppSettings settings_{UserDefaults::standard()};
    SystemScheduler scheduler_;
    ThreadPoolExecutor executor_;
    ThreadPoolExecutor writer_{1};
    ThreadPoolExecutor pasteFetcher_{1};
    TextPastes textPastes_{pasteFetcher_};
    SystemClipboard clipboardAccess_;
    Clipboard clipboard_{clipboardAccess_, scheduler_};
    WindowClosingQuit quit_;
    FileManagerReveal reveal_;
    SyncCoordinator* sync_ = nullptr;
    std::unique_ptr<VaultSession> session_;
    std::unique_ptr<UpdateManager> updates_;
    std::unique_ptr<MainWindow> window_;
    ListPaint paint_;
};

std::unique_ptr<ProgramWindow>& shownWindow() {
    static std::unique_ptr<ProgramWindow> window;
    return window;
}

// One window per size, kept for the cases that follow; a new size replaces it.
ProgramWindow& programWindow(size_t size) {
    application();  // made before the window, so that it outlives it
    std::unique_ptr<ProgramWindow>& window = shownWindow();
    static size_t shownSize = 0;
    if (!window || shownSize != size) {
        window.reset();
        window = std::make_unique<ProgramWindow>(BenchVault::ofSize(size));
        shownSize = size;
    }
    return *window;
}

ProgramWindow* unlockedWindow(benchmark::State& state) {
    ProgramWindow& program = programWindow(static_cast<size_t>(state.range(0)));
    if (program.session().state() != VaultSession::State::unlocked && !program.unlock()) {
        state.SkipWithError("the window did not show the unlocked list");
        return nullptr;
    }
    return &program;
}

// Unlock to the first paint of the list. Floor: the library's open, list and search index build.
void unlockToList(benchmark::State& state) {
    ProgramWindow& program = programWindow(static_cast<size_t>(state.range(0)));
    const BenchVault& vault = BenchVault::ofSize(static_cast<size_t>(state.range(0)));
    JobAndFloor measure(state);
    for (auto _ : state) {
        state.PauseTiming();
        program.lock();
        state.ResumeTiming();
        bool shown = false;
        measure.job([&] { shown = program.unlock(); });
        if (!shown) {
            state.SkipWithError("the window did not show the unlocked list");
            break;
        }
        measure.floor([&] {
            auto items = vault.openUnlocked()->loadOverviews().items;
            SearchIndex index(items);
            benchmark::DoNotOptimize(index);
        });
    }
    state.SetLabel(std::to_string(program.rows()) + " rows");
}

// Saving one edited login to the list's paint. Floor: the library's save of the same edit.
void saveToList(benchmark::State& state) {
    ProgramWindow* program = unlockedWindow(state);
    if (!program) return;
    const auto& items = program->session().items();
    auto login = std::find_if(items.begin() + static_cast<ptrdiff_t>(items.size() / 2), items.end(),
                              [](const ItemOverview& o) { return o.type == ItemType::login; });
    ItemOverview overview = *login;
    ItemDetails details = program->session().store()->details(overview.id());
    BenchVault& vault = BenchVault::ofSize(static_cast<size_t>(state.range(0)));
    const auto& floorStore = vault.store();
    auto floorItems = floorStore->loadOverviews().items;
    ItemOverview floorOverview = *std::find_if(floorItems.begin(), floorItems.end(),
                                               [](const ItemOverview& o) { return o.type == ItemType::login; });
    ItemDetails floorDetails = floorStore->details(floorOverview.id());
    int edit = 0;
    JobAndFloor measure(state);
    for (auto _ : state) {
        ItemDetails edited = details;
        edited.fields["password"] = "edited-password-" + std::to_string(++edit);
        overview.title = "Edited " + std::to_string(edit);
        bool painted = false;
        measure.job([&] { painted = program->changeAndPaint([&] { program->session().save(overview, edited); }); });
        if (!painted) {
            state.SkipWithError("the list did not show the saved item");
            break;
        }
        // The session lists the saved item with its new version.
        auto saved = std::ranges::find(program->session().items(), overview.id(), &ItemOverview::id);
        if (saved != program->session().items().end()) overview = *saved;
        ItemDetails floorEdited = floorDetails;
        floorEdited.fields["password"] = "edited-password-" + std::to_string(edit);
        measure.floor([&] { floorOverview = floorStore->save(floorOverview, floorEdited); });
    }
}

// One letter typed into the empty search field to the list's paint. Floor: the library's query of that letter.
void typeToList(benchmark::State& state) {
    ProgramWindow* program = unlockedWindow(state);
    if (!program) return;
    QLineEdit* edit = program->searchEdit();
    if (!edit) {
        state.SkipWithError("no search field");
        return;
    }
    const SearchIndex& index = program->session().index();
    JobAndFloor measure(state);
    for (auto _ : state) {
        state.PauseTiming();
        edit->setFocus();
        // Emptied as typing does (a text set by the program is not a search).
        if (!edit->text().isEmpty()) {
            program->changeAndPaint([&] {
                edit->selectAll();
                QKeyEvent press(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
                QCoreApplication::sendEvent(edit, &press);
            });
        }
        state.ResumeTiming();
        bool painted = false;
        measure.job([&] {
            painted = program->changeAndPaint([&] {
                QKeyEvent press(QEvent::KeyPress, Qt::Key_G, Qt::NoModifier, QStringLiteral("g"));
                QKeyEvent release(QEvent::KeyRelease, Qt::Key_G, Qt::NoModifier, QStringLiteral("g"));
                QCoreApplication::sendEvent(edit, &press);
                QCoreApplication::sendEvent(edit, &release);
            });
        });
        if (!painted) {
            state.SkipWithError(
                ("the list did not show the results of \"" + edit->text().toStdString() + "\"").c_str());
            break;
        }
        measure.floor([&] { benchmark::DoNotOptimize(index.query("g", std::nullopt, 500)); });
    }
    state.SetLabel(std::to_string(program->rows()) + " rows for \"g\"");
    edit->clear();
}

double processCPUSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The whole process's CPU over 10 s of an idle unlocked window with the caret blinking in the search field. The
// case's time is the CPU time used; the counter "cpu_percent" is its share of the wall time.
void idleWithSearchFocused(benchmark::State& state) {
    ProgramWindow* program = unlockedWindow(state);
    if (!program) return;
    QLineEdit* edit = program->searchEdit();
    if (edit) {
        edit->clear();
        edit->setFocus();
    }
    constexpr int idleMilliseconds = 10000;
    double percent = 0;
    for (auto _ : state) {
        QEventLoop settle;  // the unlock's and the focus's own repaints end first
        QTimer::singleShot(1000, &settle, &QEventLoop::quit);
        settle.exec();
        auto start = std::chrono::steady_clock::now();
        double before = processCPUSeconds();
        QEventLoop idle;
        QTimer::singleShot(idleMilliseconds, &idle, &QEventLoop::quit);
        idle.exec();
        double used = processCPUSeconds() - before;
        double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(used);
        percent = 100 * used / wall;
    }
    state.counters["cpu_percent"] = percent;
    state.SetLabel("caret " + QString(edit && edit->hasFocus() ? "in" : "not in").toStdString() + " the search field");
}

// Runs `action` and returns the seconds until the window has handled its next event, posted just after it.
template <class Action>
double heldFor(Action action) {
    bool handled = false;
    const auto start = std::chrono::steady_clock::now();
    action();
    QTimer::singleShot(0, [&] { handled = true; });
    while (!handled) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Ctrl+V in the focused search field while the clipboard's owner holds every request unanswered (as a program that
// took the clipboard and hung): the time until the window handles its next event. Floor: the same for a letter typed.
// The label gives the longest of those times; Qt's own paste held the window 5 s or more.
void pasteFromSilentOwner(benchmark::State& state) {
    ProgramWindow* program = unlockedWindow(state);
    if (!program) return;
    if (!ClipboardImage::readsInTheBackground()) {
        state.SkipWithError("needs an X display ($DISPLAY)");
        return;
    }
    QLineEdit* edit = program->searchEdit();
    if (!edit) {
        state.SkipWithError("no search field");
        return;
    }
    const test::HeldClipboard owner(QStringLiteral("UTF8_STRING"), QByteArray("never sent"));
    edit->setFocus();
    double longest = 0;
    JobAndFloor measure(state);
    for (auto _ : state) {
        measure.job([&] {
            longest = std::max(longest, heldFor([&] {
                                   QKeyEvent press(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier);
                                   QCoreApplication::sendEvent(edit, &press);
                               }));
        });
        measure.floor([&] {
            heldFor([&] {
                QKeyEvent press(QEvent::KeyPress, Qt::Key_G, Qt::NoModifier, QStringLiteral("g"));
                QCoreApplication::sendEvent(edit, &press);
            });
        });
    }
    state.SetLabel("held at most " + std::to_string(static_cast<int>(longest * 1000)) + " ms; " +
                   std::to_string(owner.requests()) + " requests unanswered");
    edit->clear();
}

}  // namespace

void registerAppCases(const std::vector<int64_t>& sizes) {
    addCase("app_unlock_to_list", unlockToList, sizes, {.iterations = 5});
    addCase("app_save_to_list", saveToList, sizes, {.iterations = 10});
    addCase("app_type_1_letter_to_list", typeToList, sizes, {.iterations = 10});
    addCase("app_idle_cpu_10s", idleWithSearchFocused, sizes, {.iterations = 1});
    addCase("app_paste_from_silent_owner", pasteFromSilentOwner, {sizes.front()}, {.iterations = 20});
}

void closeAppCases() {
    // The window's session, executor and timers go while the application they use is still there.
    shownWindow().reset();
    if (QApplication*& app = madeApplication()) {
        QCoreApplication::processEvents();
        delete app;
        app = nullptr;
    }
}

}  // namespace drovane::bench
