#pragma once
// What the workspace views' tests share: a real session over temporary XDG folders (SessionRig) with the
// workspaces a test asks for, a window to show a view in, and the shared popup panel's look editor card.

#include <gtest/gtest.h>

#include <QString>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "Session/Workspace.h"
#include "SessionRig.h"

namespace drovane {
class LookEditorCard;
}

namespace drovane::test {

class WorkspaceViews : public ::testing::Test {
  protected:
    void TearDown() override;

    // "Personal" in the default vault folder, with the look home / blue.
    Workspace personal();
    // A workspace named `name` in the workspaces folder ("<name>.vault"), without a look.
    Workspace in(const std::string& name);
    // Stores the list with `active` active, then starts the session.
    VaultSession& startWith(const std::vector<Workspace>& list, const UUID& active);

    // Shows `view` alone in a window of `size`, filling it (as far as its own limits allow), and waits until it is on
    // screen; the window owns it.
    template <typename View>
    View& show(View* view, QSize size = {480, 420}) {
        place(view, size);
        return *view;
    }

    // The card in the shared popup panel, or null.
    static LookEditorCard* openCard();
    // Types `name` into the card's name field and confirms.
    static void confirm(LookEditorCard* card, const QString& name);
    // Starts an unlock: the session is busy until the background work is run.
    void startBusy();

    SessionRig rig;
    std::unique_ptr<QWidget> window;

  private:
    void place(QWidget* view, QSize size);
};

}  // namespace drovane::test
