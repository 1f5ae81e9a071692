#pragma once
// The card the item list and the detail pane sit in: the content on the card colour, its corners rounded at 18
// with a 1-point hairline inside the edge. The content is drawn clipped to that shape (the corners outside it take
// the workspace's backdrop colour); the faint shadow under the card is the workspace's to paint, since it falls
// outside the card.

#include <QWidget>

#include "UI/Theme/SoftShadow.h"

namespace drovane {

class Block : public QWidget {
    Q_OBJECT
  public:
    static constexpr double cornerRadius = 18;
    static constexpr SoftShadow shadow{0.05, 6, {0, 1}};

    explicit Block(QWidget* content, QWidget* parent = nullptr);

    QWidget* content() const { return content_; }
    // Puts another content in place (the old one is deleted).
    void setContent(QWidget* content);

    // The colour the workspace lays behind its cards: the window colour with the text colour at 0.045 over it.
    static QColor backdrop();

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QWidget* content_ = nullptr;
};

}  // namespace drovane
