#pragma once
// The face of the shortcut recorder: a rounded box at least 130 × 28 showing the shortcut's label (or the recording
// prompt) in the monospaced body font. While recording: accent text, primary fill at 10 % and a 1.5 pt accent
// border; otherwise primary text, primary fill at 6 % and a 1 pt hairline border.

#include "UI/Buttons/AnimatedButton.h"

namespace drovane {

class ShortcutRecordButton : public AnimatedButton {
    Q_OBJECT
  public:
    explicit ShortcutRecordButton(QWidget* parent = nullptr);

    bool isRecording() const { return recording_; }
    // `text` is shown on the face.
    void setFace(const QString& text, bool recording);

    static QFont faceFont();
    // While it records: the face's fill (translucent, over the settings' canvas) and its text, the accent as text
    // that reads there.
    static QColor recordingFill();
    static QColor recordingInk();
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    bool recording_ = false;
};

}  // namespace drovane
