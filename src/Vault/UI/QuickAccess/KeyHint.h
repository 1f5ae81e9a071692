#pragma once
// One key hint of the quick-access footer: the key's name on a small cap (10 points semibold on the hairline colour,
// radius 4) followed by what it does (11 points, secondary colour), 4 points apart. Key names are the desktop's own
// (QKeySequence's native text: "Ctrl+Return").

#include <QKeySequence>
#include <QWidget>

namespace drovane {

class KeyHint : public QWidget {
    Q_OBJECT
  public:
    KeyHint(const QKeySequence& key, const QString& label, QWidget* parent = nullptr);

    QString keyText() const { return key_; }
    QString label() const { return label_; }
    void setLabel(const QString& label);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QSize capSize() const;

    QString key_;
    QString label_;
};

}  // namespace drovane
