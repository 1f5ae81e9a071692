#pragma once
// The control that picks the global hot key's combination: the current shortcut on a button; a click starts
// recording, and the next key press with Ctrl, Alt or Meta becomes the new shortcut (HotKey::set). Backspace returns
// to the default shortcut and Esc cancels, whatever modifiers are held, so neither key can be part of a shortcut.
// A round reset button beside it ("Back to Ctrl+Alt+Space") shows while the shortcut is not the default and nothing
// is being recorded; under both, a hint line of fixed height shows a message in orange, else the recording hint.
//
// While recording, the hot key is unregistered (so pressing the current combination reaches the recorder) and every
// key press in the application goes to the recorder. Recording ends with the button, Esc, Backspace, an accepted
// combination, or the recorder being hidden or destroyed; the hot key is then registered again, or replaced by the
// new combination. A message stays until the next recording starts, a combination is accepted or the reset button
// is used.
//
// `hotKey` must outlive the recorder. Main thread only.

#include <QString>
#include <QWidget>

class QKeyEvent;
class QLabel;

namespace drovane {

class HotKey;
class IconButton;
class ShortcutRecordButton;
struct Shortcut;

class ShortcutRecorder : public QWidget {
    Q_OBJECT
  public:
    explicit ShortcutRecorder(HotKey& hotKey, QWidget* parent = nullptr);
    ~ShortcutRecorder() override;

    bool isRecording() const { return recording_; }
    QString message() const { return message_; }

    ShortcutRecordButton* recordButton() const { return recordButton_; }
    IconButton* resetButton() const { return resetButton_; }
    QLabel* hintLine() const { return hintLine_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void start();
    void stop();
    void handle(const QKeyEvent& event);
    void reset();
    // HotKey::set; a failure to save the shortcut becomes the message.
    bool install(const Shortcut& shortcut);
    void refresh();

    HotKey& hotKey_;
    bool recording_ = false;
    QString message_;
    IconButton* resetButton_;
    ShortcutRecordButton* recordButton_;
    QLabel* hintLine_;
};

}  // namespace drovane
