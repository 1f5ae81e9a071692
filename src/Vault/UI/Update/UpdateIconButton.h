#pragma once
// The small round button through which the user sees and drives the updater. It follows the UpdateManager's state:
// an accent disc with a glyph (or a progress ring while downloading and installing), a red disc after a failure, a
// hint (side tip or tooltip, SideTip::setHint) that is also its accessible name, and a click that downloads an offer,
// retries after a failure or installs a downloaded update. While nothing is offered (idle, checking) it is hidden
// and takes no room; it appears and goes with a short scale-and-fade (none under reduced motion).
//
//   state         glyph         ring      clickable  disc    hint
//   available     arrowDown     -         yes        accent  "Update available: download Drovane <v>"
//   downloading   -             progress  no         accent  "Downloading Drovane <v>: <whole percent>%"
//   ready         debugRestart  -         yes        accent  "Restart to install Drovane <v>"
//   installing    -             half      no         accent  "Installing the update"
//   failed        warning       -         yes        red     "Update failed: <message> Click to try again."
//
// <v> is the offered version. Main thread only.

#include <QString>
#include <optional>

class QVariantAnimation;

#include "UI/Buttons/AnimatedButton.h"
#include "UI/Icons/Codicon.h"
#include "Update/UpdateState.h"

namespace drovane {

class UpdateManager;

class UpdateIconButton : public AnimatedButton {
    Q_OBJECT
  public:
    // What the button shows for one state.
    struct Model {
        Codicon icon;                    // drawn only without progress
        std::optional<double> progress;  // 0 to 1: a ring in place of the glyph
        bool clickable;                  // exactly when there is no progress
        bool isFailure;                  // a red disc instead of the accent colour
        QString text;                    // the hint and the accessible name

        // None for idle and checking: the button is hidden.
        static std::optional<Model> of(const UpdateState& state);
    };

    static constexpr double diameter = 28;
    static constexpr double ringInset = 5;
    static constexpr double ringWidth = 2;
    static constexpr double glyphSize = 13;
    // The shortest arc drawn, so a download at 0 shows a mark rather than an empty track.
    static constexpr double shortestArc = 0.04;
    static constexpr int transitionMilliseconds = 250;

    // `updates` must outlive the button.
    explicit UpdateIconButton(UpdateManager& updates, QWidget* parent = nullptr);

    const std::optional<Model>& model() const { return model_; }
    // The scale-and-fade level: 0 gone, 1 fully there.
    double presence() const { return presence_; }

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& position) const override;

  private:
    void applyState();
    void refresh();
    void animatePresence(bool shown);
    void act();

    UpdateManager& updates_;
    std::optional<Model> model_;
    Model drawn_;  // the last model present, drawn while the button goes
    double presence_ = 1;
    QVariantAnimation* transition_;
};

}  // namespace drovane
