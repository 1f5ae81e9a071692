// Where each desktop keeps "animations off", as the watcher reads it on its own thread: GNOME's GSettings (here over
// the keyfile backend in a folder of the test's own, through the system's GNOME schemas or none), GTK's settings.ini
// and KDE's kdeglobals; and a change of any of them read again without being asked.

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Platform/ReducedMotionWatcher.h"
#include "Support/FileContents.h"
#include "Support/TempDir.h"

using namespace drovane;

namespace {

// The answers a watcher gave, waited for from the test's thread.
class Answers {
  public:
    std::function<void(bool)> receiver() {
        return [this](bool reduced) {
            std::lock_guard lock(mutex_);
            answers_.push_back(reduced);
            changed_.notify_all();
        };
    }
    // The answer number `index` (from 0), or none when it does not come in time.
    std::optional<bool> at(size_t index) {
        std::unique_lock lock(mutex_);
        if (!changed_.wait_for(lock, std::chrono::seconds(60), [&] { return answers_.size() > index; }))
            return std::nullopt;
        return answers_[index];
    }
    size_t count() {
        std::lock_guard lock(mutex_);
        return answers_.size();
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<bool> answers_;
};

void writeGnome(const std::filesystem::path& keyfile, const std::string& enableAnimations) {
    std::filesystem::create_directories(keyfile.parent_path());
    test::writeBytes(keyfile, toBytes("[org/gnome/desktop/interface]\nenable-animations=" + enableAnimations + "\n"));
}

TEST(ReducedMotion, FollowsGnomeGtkAndKdeSettings) {
    const struct {
        const char* what;
        std::optional<std::string> gnome;  // enable-animations in GSettings; nullopt: never set
        std::optional<std::string> gtk;    // gtk-enable-animations in gtk-3.0/settings.ini
        std::optional<std::string> kde;    // AnimationDurationFactor in kdeglobals
        bool gnomeSchemas;                 // the system's schemas, or none at all
        bool reduced;
    } cases[] = {
        {"nothing set", std::nullopt, std::nullopt, std::nullopt, true, false},
        {"GNOME off", "false", std::nullopt, std::nullopt, true, true},
        {"GNOME on", "true", std::nullopt, std::nullopt, true, false},
        {"GNOME off outweighs GTK on", "false", "true", std::nullopt, true, true},
        {"GNOME off without its schema", "false", std::nullopt, std::nullopt, false, false},
        {"GTK off without GNOME's schema", std::nullopt, "false", std::nullopt, false, true},
        {"GTK off under GNOME on", "true", "false", std::nullopt, true, true},
        {"GTK on decides over KDE", std::nullopt, "true", "0", true, false},
        {"KDE without animations", std::nullopt, std::nullopt, "0", true, true},
        {"KDE with slow animations", std::nullopt, std::nullopt, "2", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir config;
        const std::filesystem::path keyfile = config / "glib-2.0" / "settings" / "keyfile";
        if (c.gnome) writeGnome(keyfile, *c.gnome);
        if (c.gtk) {
            std::filesystem::create_directories(config / "gtk-3.0");
            test::writeBytes(config / "gtk-3.0" / "settings.ini",
                             toBytes("[Settings]\ngtk-enable-animations=" + *c.gtk + "\n"));
        }
        if (c.kde) test::writeBytes(config / "kdeglobals", toBytes("[KDE]\nAnimationDurationFactor=" + *c.kde + "\n"));
        std::optional<std::filesystem::path> schemas;
        if (!c.gnomeSchemas) std::filesystem::create_directories(*(schemas = config / "no-schemas"));
        Answers answers;
        ReducedMotionWatcher watcher({config.path(), keyfile, schemas}, answers.receiver());
        EXPECT_EQ(answers.at(0), c.reduced);
    }
}

// A person switches animations off and on again: each desktop's change is read without anyone asking.
TEST(ReducedMotion, ReadsAgainWhenTheDesktopChangesIt) {
    test::TempDir config;
    const std::filesystem::path keyfile = config / "glib-2.0" / "settings" / "keyfile";
    writeGnome(keyfile, "true");
    std::filesystem::create_directories(config / "gtk-4.0");
    Answers answers;
    ReducedMotionWatcher watcher({config.path(), keyfile, std::nullopt}, answers.receiver());
    ASSERT_EQ(answers.at(0), false);

    writeGnome(keyfile, "false");
    EXPECT_EQ(answers.at(1), true) << "GNOME's switch";
    writeGnome(keyfile, "true");
    EXPECT_EQ(answers.at(2), false);
    test::writeBytes(config / "gtk-4.0" / "settings.ini", toBytes("[Settings]\ngtk-enable-animations=0\n"));
    EXPECT_EQ(answers.at(3), true) << "GTK's settings.ini";
    test::writeBytes(config / "gtk-4.0" / "settings.ini", toBytes("[Settings]\ngtk-enable-animations=1\n"));
    EXPECT_EQ(answers.at(4), false);
    EXPECT_EQ(answers.count(), 5u) << "an answer only when it changes";
}

}  // namespace
