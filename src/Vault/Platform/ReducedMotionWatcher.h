#pragma once
// Reads whether the desktop asks for reduced motion on a thread of its own, at start and again whenever the desktop's
// setting may have changed, so that nobody waits for the desktop to answer:
// - GNOME's GSettings key "org.gnome.desktop.interface enable-animations" (false asks for it), read in-process
//   through GIO from the desktop's own settings store, the schema looked up first, so that a system without GNOME's
//   schemas simply says nothing; its change notification reads again;
// - GTK's settings.ini ("gtk-enable-animations" under gtk-4.0, then gtk-3.0: the first that has the key decides over
//   KDE) and KDE's kdeglobals ("AnimationDurationFactor=0"), watched for changes.
// GNOME's "off" decides; otherwise GTK's answer, else KDE's; false when none says so.
//
// `answered` runs on the watcher's thread with the first answer, then with every answer that differs from the one
// before. Destroying the watcher stops its thread, once a reading under way has ended.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

namespace drovane {

class ReducedMotionWatcher {
  public:
    struct Places {
        std::filesystem::path configHome;  // $XDG_CONFIG_HOME
        // Tests: GSettings kept in this keyfile in place of the desktop's store.
        std::optional<std::filesystem::path> settingsKeyfile;
        // Tests: GSettings schemas compiled in this folder in place of the system's.
        std::optional<std::filesystem::path> schemaFolder;
    };

    ReducedMotionWatcher(Places places, std::function<void(bool reduced)> answered);
    ~ReducedMotionWatcher();
    ReducedMotionWatcher(const ReducedMotionWatcher&) = delete;
    ReducedMotionWatcher& operator=(const ReducedMotionWatcher&) = delete;

  private:
    struct Reader;
    std::unique_ptr<Reader> reader_;
};

}  // namespace drovane
