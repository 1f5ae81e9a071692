#pragma once
// Decides when the welcome splash plays over a window and plays it: the splash covers the whole window (over all its
// children, following its size), and the window's content is drawn at 0.9 of its size until 1.7 s, then eases out
// to full size over 1.6 s while the splash zooms into its keyhole, so the screen beneath seems to come forward.
//
// A welcome starts when asked (start()), when the window first appears on a session without a vault and
// "didShowWelcome" is not set (follow()), and whenever the session raises welcomeRequested or already has it raised
// when follow() is called (follow() lowers it again). A start while one plays is ignored. When the desktop asks for
// reduced motion nothing plays: the welcome only counts as shown; until the desktop has answered (ReducedMotion), a
// start waits for the answer. The end (the splash's own, a click, Escape, finish()) removes the splash, gives the
// keyboard it held back to the content (whatever the window's timing: also when it ends before the window is first
// active), puts the content back to full size and sets "didShowWelcome"; ending twice is harmless. Main thread
// only.

#include <QObject>
#include <QPointer>
#include <string_view>

#include "UI/Welcome/WelcomeSplash.h"  // isShowing() compares a QPointer of it

class QWidget;

namespace drovane {

class AppSettings;
class Scheduler;
class ScaledPicture;
class VaultSession;

class WelcomePresenter : public QObject {
    Q_OBJECT
  public:
    static constexpr std::string_view didShowWelcomeKey = "didShowWelcome";  // Boolean
    static constexpr double startScale = 0.9;
    static constexpr double scaleDelay = 1.7;     // seconds at startScale
    static constexpr double scaleDuration = 1.6;  // seconds of easing out to full size

    // `window`, `settings` and `scheduler` must outlive the presenter.
    WelcomePresenter(QWidget* window, AppSettings& settings, Scheduler& scheduler, QObject* parent = nullptr);
    ~WelcomePresenter() override;

    // The widget drawn scaled while the welcome plays, inside the window: while the scale is not 1 a ScaledPicture of
    // it lies over it, under the splash. None: uiScale() is only published.
    void setScaledContent(QWidget* content);
    // The picture of the scaled content while there is one.
    ScaledPicture* scaledPicture() const;
    // Call once, when the window first appears.
    void follow(VaultSession& session);

    void start();
    void finish();

    bool isShowing() const { return splash_ != nullptr; }
    WelcomeSplash* splash() const { return splash_; }
    // The content's scale now: 1 at rest.
    double uiScale() const { return uiScale_; }
    // The content's scale `elapsed` seconds into a welcome.
    static double contentScale(double elapsed);

  signals:
    void uiScaleChanged(double scale);
    // A welcome began to play: its splash is on show.
    void playing();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void setUIScale(double scale);
    // The picture of the content, then the splash, over everything else in the window.
    void stackOverContent();
    // The keyboard the splash held goes to the content: where it last had the keyboard, else to the screen shown
    // in it, which puts it where a person types first.
    void giveKeyboardToContent();
    void rememberShown();

    QWidget* window_;
    AppSettings& settings_;
    Scheduler& scheduler_;
    QPointer<QWidget> content_;
    QPointer<ScaledPicture> picture_;
    QPointer<WelcomeSplash> splash_;
    bool awaitingMotionSetting_ = false;
    double uiScale_ = 1;
};

}  // namespace drovane
