/*
 * Works out whether reduced motion is asked for, from GNOME's enable-animations setting, GTK 4 and
 * GTK 3 settings.ini and KDE's kdeglobals, on a thread of its own. Reader owns that thread's GLib
 * main context: run() opens the settings and the file monitors, reads once, then loops and rereads
 * on each change signal. answered is called only when the result differs from the last one. The
 * destructor queues a quit on the context and joins the thread.
 */
#include "Platform/ReducedMotionWatcher.h"

#define G_SETTINGS_ENABLE_BACKEND
#include <gio/gio.h>
#include <gio/gsettingsbackend.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "Unicode.h"

namespace drovane {
namespace {

constexpr const char* gnomeSchema = "org.gnome.desktop.interface";
constexpr const char* gnomeKey = "enable-animations";

std::string trimmed(std::string_view text) { return std::string(Unicode::asciiTrimmed(text, " \t\r")); }

// The value of `key` in an ini-style file (its last mention), or nothing.
std::optional<std::string> iniValue(const std::filesystem::path& path, const std::string& key) {
    std::ifstream in(path);
    std::optional<std::string> result;
    // Every matching line overwrites the result, so the last one wins. Lines with no '=', or with
    // '=' first, are skipped, and a file that cannot be opened gives nothing.
    for (std::string line; std::getline(in, line);) {
        const auto equals = line.find('=');
        if (equals != std::string::npos && equals > 0 && trimmed(line.substr(0, equals)) == key)
            result = trimmed(line.substr(equals + 1));
    }
    return result;
}

std::vector<std::filesystem::path> gtkSettingsFiles(const std::filesystem::path& config) {
    return {config / "gtk-4.0" / "settings.ini", config / "gtk-3.0" / "settings.ini"};
}

std::filesystem::path kdeSettingsFile(const std::filesystem::path& config) { return config / "kdeglobals"; }

// GTK's word where a settings.ini has the key, else KDE's.
bool filesAskForReducedMotion(const std::filesystem::path& config) {
    if (config.empty()) return false;
    // The first settings.ini that names the key decides, GTK 4 before GTK 3, even when its value
    // says to animate; KDE's file is read only when neither names it.
    for (const auto& gtk : gtkSettingsFiles(config))
        if (const auto value = iniValue(gtk, "gtk-enable-animations")) return *value == "false" || *value == "0";
    const auto factor = iniValue(kdeSettingsFile(config), "AnimationDurationFactor");
    if (!factor || factor->empty()) return false;
    char* end = nullptr;
    const double parsed = std::strtod(factor->c_str(), &end);
    // Only a factor that parses completely to zero counts: "0" and "0.0" reduce motion, while
    // "0.25" and "0a" do not.
    return end && *end == '\0' && parsed == 0;
}

// GNOME's settings of the interface, or null where the schema (or its Boolean key) is not installed.
GSettings* openGnomeSettings(const ReducedMotionWatcher::Places& places) {
    GSettingsSchemaSource* source = nullptr;
    if (places.schemaFolder) {
        // A given folder replaces the system's schema sources. The default source is only
        // borrowed, so it is referenced here to balance the unref below.
        source = g_settings_schema_source_new_from_directory(places.schemaFolder->c_str(), nullptr, FALSE, nullptr);
    } else if ((source = g_settings_schema_source_get_default())) {
        g_settings_schema_source_ref(source);
    }
    if (!source) return nullptr;
    GSettingsSchema* schema = g_settings_schema_source_lookup(source, gnomeSchema, TRUE);
    g_settings_schema_source_unref(source);
    if (!schema) return nullptr;
    bool usable = false;
    // The key must exist and be Boolean, since read() calls g_settings_get_boolean on it.
    if (g_settings_schema_has_key(schema, gnomeKey)) {
        GSettingsSchemaKey* key = g_settings_schema_get_key(schema, gnomeKey);
        usable = g_variant_type_equal(g_settings_schema_key_get_value_type(key), G_VARIANT_TYPE_BOOLEAN);
        g_settings_schema_key_unref(key);
    }
    GSettings* settings = nullptr;
    if (usable) {
        // A keyfile path swaps in a backend stored in that file; a null backend lets GSettings use
        // its default one.
        GSettingsBackend* backend = places.settingsKeyfile
                                        ? g_keyfile_settings_backend_new(places.settingsKeyfile->c_str(), "/", nullptr)
                                        : nullptr;
        settings = g_settings_new_full(schema, backend, nullptr);
        if (backend) g_object_unref(backend);
    }
    g_settings_schema_unref(schema);
    return settings;
}

}  // namespace

// Everything GLib here lives on the reader's thread, in a main context of its own: the settings' and the files'
// change signals arrive there.
struct ReducedMotionWatcher::Reader {
    Places places;
    std::function<void(bool)> answered;
    // Created together with the Reader, before the thread starts, so stop() can attach a source to
    // this context from the owning thread.
    GMainContext* context = g_main_context_new();
    GMainLoop* loop = g_main_loop_new(context, FALSE);
    std::thread thread;

    // Owned by the thread.
    GSettings* gnome = nullptr;
    std::vector<GFileMonitor*> monitors;
    std::optional<bool> last;

    void run() {
        // Pushing the context as the thread default makes the settings and monitors created below
        // deliver their signals to this loop.
        g_main_context_push_thread_default(context);
        gnome = openGnomeSettings(places);
        if (gnome) g_signal_connect(gnome, "changed", G_CALLBACK(onSettingChanged), this);
        watchFiles();
        // The first read always calls answered, since last starts out empty.
        read();
        g_main_loop_run(loop);
        // Once the loop has quit, handlers are disconnected before each object is released, so no
        // callback reaches this Reader after run() returns.
        for (GFileMonitor* monitor : monitors) {
            g_file_monitor_cancel(monitor);
            g_signal_handlers_disconnect_by_data(monitor, this);
            g_object_unref(monitor);
        }
        if (gnome) {
            g_signal_handlers_disconnect_by_data(gnome, this);
            g_object_unref(gnome);
        }
        g_main_context_pop_thread_default(context);
    }

    void watchFiles() {
        if (places.configHome.empty()) return;
        std::vector<std::filesystem::path> files = gtkSettingsFiles(places.configHome);
        files.push_back(kdeSettingsFile(places.configHome));
        for (const auto& path : files) {
            GFile* file = g_file_new_for_path(path.c_str());
            GFileMonitor* monitor = g_file_monitor_file(file, G_FILE_MONITOR_WATCH_MOVES, nullptr, nullptr);
            g_object_unref(file);
            // A file whose monitor cannot be created is skipped; the other files still trigger
            // reads.
            if (!monitor) continue;
            g_signal_connect(monitor, "changed", G_CALLBACK(onFileChanged), this);
            monitors.push_back(monitor);
        }
    }

    static void onSettingChanged(GSettings*, const char*, gpointer self) { static_cast<Reader*>(self)->read(); }
    static void onFileChanged(GFileMonitor*, GFile*, GFile*, GFileMonitorEvent, gpointer self) {
        static_cast<Reader*>(self)->read();
    }

    void read() {
        // Either source is enough to reduce motion: GNOME's animations turned off, or the files
        // asking for it.
        const bool reduced =
            (gnome && !g_settings_get_boolean(gnome, gnomeKey)) || filesAskForReducedMotion(places.configHome);
        // Repeated change signals with the same result, such as a file saved twice, call answered
        // only once.
        if (last == reduced) return;
        last = reduced;
        answered(reduced);
    }

    // Quits the loop from inside it, so that a stop asked before the loop runs is not lost.
    void stop() {
        GSource* quit = g_idle_source_new();
        g_source_set_callback(
            quit,
            +[](gpointer loop) -> gboolean {
                g_main_loop_quit(static_cast<GMainLoop*>(loop));
                return G_SOURCE_REMOVE;
            },
            loop, nullptr);
        g_source_attach(quit, context);
        g_source_unref(quit);
    }

    ~Reader() {
        g_main_loop_unref(loop);
        g_main_context_unref(context);
    }
};

ReducedMotionWatcher::ReducedMotionWatcher(Places places, std::function<void(bool reduced)> answered)
    : reader_(std::make_unique<Reader>()) {
    reader_->places = std::move(places);
    reader_->answered = std::move(answered);
    // The Reader is filled in before the thread starts, so run() reads places and answered without
    // any locking.
    reader_->thread = std::thread([reader = reader_.get()] { reader->run(); });
}

ReducedMotionWatcher::~ReducedMotionWatcher() {
    reader_->stop();
    // join waits until run() has released its GLib objects, before reader_ and its context are
    // freed.
    reader_->thread.join();
}

}  // namespace drovane
