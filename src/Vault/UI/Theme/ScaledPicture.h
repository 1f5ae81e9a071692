#pragma once
// A live picture of another widget, scaled about its centre, laid over it on the window's background colour: a
// widget cannot scale its children, and a graphics effect on one misplaces the content of children that carry an
// effect of their own (cards), but a picture of the widget can be scaled. The picture is taken afresh at every paint;
// it follows the source's place and size; the source keeps working but is hidden while the picture lies over it.
// The owner raises it above the source.

#include <QPointer>
#include <QWidget>

namespace drovane {

class ScaledPicture : public QWidget {
    Q_OBJECT
  public:
    // `source` is pictured; `parent` is the widget the picture lies in, usually source's window.
    ScaledPicture(QWidget* source, QWidget* parent);

    QWidget* source() const { return source_; }
    double scale() const { return scale_; }
    void setScale(double scale);

  protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // Covers the source where it lies in the parent.
    void followSource();

    QPointer<QWidget> source_;
    double scale_ = 1;
};

}  // namespace drovane
