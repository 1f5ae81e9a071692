/*
 * Tests the X11 workspace against two real programs, Alpha and Beta, which the suite starts once
 * together with a temporary folder holding one desktop entry whose StartupWMClass matches their
 * window class. Each test builds its own workspace over that folder. SetUp waits until Beta's
 * window is frontmost, so every test starts from the same focus. The tests then check naming,
 * activating and listing of those programs.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "AppTest.h"
#include "Platform/X11ApplicationWorkspace.h"
#include "Support/TempDir.h"
#include "TextFieldProcess.h"

namespace drovane {
namespace {

// Two other programs with a window each, started once, and a workspace that knows a desktop entry for them.
class X11ApplicationWorkspaceTest : public testing::Test {
  protected:
    // The objects live on raw static pointers for the whole suite and are deleted in
    // TearDownTestSuite. The entry's StartupWMClass is the window class of both programs, so it
    // names both.
    static void SetUpTestSuite() {
        desktopFolder = new test::TempDir;
        std::ofstream(desktopFolder->path() / "org.example.Field.desktop")
            << "[Desktop Entry]\nType=Application\nName=Example field\nIcon=accessories-text-editor\n"
               "StartupWMClass=drovane-text-field\n";
        alpha = new test::TextFieldProcess(QStringLiteral("Alpha"));
        beta = new test::TextFieldProcess(QStringLiteral("Beta"));
    }
    static void TearDownTestSuite() {
        delete alpha;
        delete beta;
        delete desktopFolder;
    }
    void SetUp() override {
        ASSERT_TRUE(alpha->isReady() && beta->isReady());
        // The window manager focuses each new window; the tests start once it has focused the last one.
        ASSERT_TRUE(test::waitUntil([&] { return frontmostWindow() == beta->window(); }));
    }

    bool bringToFront(const test::TextFieldProcess& program) { return program.bringToFront(workspace); }
    uint64_t frontmostWindow() { return test::frontmostWindow(workspace); }

    static inline test::TempDir* desktopFolder = nullptr;
    static inline test::TextFieldProcess* alpha = nullptr;
    static inline test::TextFieldProcess* beta = nullptr;
    // GoogleTest runs SetUpTestSuite before it builds any fixture, so desktopFolder is set by the
    // time this initializer reads it.
    X11ApplicationWorkspace workspace{{desktopFolder->path().string()}};
};

TEST_F(X11ApplicationWorkspaceTest, FrontmostApplicationNamesTheActiveWindowsProgram) {
    ASSERT_TRUE(workspace.isAvailable());
    ASSERT_TRUE(bringToFront(*beta));
    const auto frontmost = workspace.frontmostApplication();
    ASSERT_TRUE(frontmost);
    EXPECT_EQ(frontmost->processID, beta->processID());
    EXPECT_EQ(frontmost->window, beta->window());
    EXPECT_EQ(frontmost->desktopID, "org.example.Field.desktop");
    EXPECT_EQ(frontmost->name, "Example field");
    EXPECT_EQ(frontmost->iconName, "accessories-text-editor");
}

TEST_F(X11ApplicationWorkspaceTest, WithoutADesktopEntryTheWindowClassNamesTheApplication) {
    // With no folders there is no desktop entry, so the window class serves as both desktop ID and
    // name, and the icon stays empty.
    X11ApplicationWorkspace bare{{}};
    ASSERT_TRUE(bringToFront(*alpha));
    const auto application = bare.applicationOfWindow(alpha->window());
    ASSERT_TRUE(application);
    EXPECT_EQ(application->desktopID, "drovane-text-field");
    EXPECT_EQ(application->name, "drovane-text-field");
    EXPECT_EQ(application->iconName, "");
}

TEST_F(X11ApplicationWorkspaceTest, ActivateBringsEachApplicationToTheFront) {
    // Two rounds, so each activation leaves a window that the other activation had just brought
    // forward.
    for (int round = 0; round < 2; ++round) {
        EXPECT_TRUE(bringToFront(*alpha));
        EXPECT_TRUE(bringToFront(*beta));
    }
}

TEST_F(X11ApplicationWorkspaceTest, ActivateFallsBackToAnotherWindowOfTheSameProcess) {
    ASSERT_TRUE(bringToFront(*beta));
    RunningApplication application;
    application.processID = alpha->processID();
    // The window id is taken to be absent, so activate has to find Alpha through its process ID.
    application.window = 0x7fffff;  // a window that is not there
    ASSERT_TRUE(workspace.activate(application));
    EXPECT_TRUE(test::waitUntil([&] { return frontmostWindow() == alpha->window(); }));
}

TEST_F(X11ApplicationWorkspaceTest, ActivateFailsForAnApplicationThatHasGone) {
    RunningApplication gone;
    // Only the window is set, and it does not exist, so activate fails and the window maps to no
    // application.
    gone.window = 0x7fffff;
    EXPECT_FALSE(workspace.activate(gone));
    EXPECT_FALSE(workspace.applicationOfWindow(0x7fffff));
}

// Filtering by desktop ID ignores other windows on the display. Alpha comes first because the
// suite started it first.
TEST_F(X11ApplicationWorkspaceTest, RunningApplicationsListEachProgramOnceInTheOrderItAppeared) {
    const auto running = workspace.runningApplications();
    std::vector<int64_t> programs;
    for (const RunningApplication& application : running) {
        if (application.desktopID == "org.example.Field.desktop") programs.push_back(application.processID);
    }
    EXPECT_EQ(programs, (std::vector<int64_t>{alpha->processID(), beta->processID()}));
    auto alphaEntry = std::find_if(running.begin(), running.end(), [&](const auto& application) {
        return application.processID == alpha->processID();
    });
    ASSERT_NE(alphaEntry, running.end());
    EXPECT_EQ(alphaEntry->window, alpha->window());
}

}  // namespace
}  // namespace drovane
