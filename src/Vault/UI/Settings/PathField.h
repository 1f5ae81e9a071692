#pragma once
// A file-system path on one line: shortened in the middle with an ellipsis when it is too long, yet selectable and
// copied whole. At rest the field shows the shortened text; while it has the keyboard focus it holds the whole path,
// so selecting and copying (keyboard or context menu) take all of it. Read-only; monospaced 11 points in the
// secondary colour, no frame, ringed while it has the keyboard. Main thread only.

#include <QLineEdit>

namespace drovane {

class PathField : public QLineEdit {
    Q_OBJECT
  public:
    explicit PathField(QWidget* parent = nullptr);

    QString path() const { return path_; }
    void setPath(const QString& path);

    // Asks for the width of the whole path; takes less when its row needs the room.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void showPath();

    QString path_;
};

}  // namespace drovane
