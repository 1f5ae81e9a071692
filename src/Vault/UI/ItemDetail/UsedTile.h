#pragma once
// One tile of the where-used section: a 40-point glyph above a one-line title (truncated in the middle) on a card
// with a hairline border. A tile with an address is a button that opens it: under the pointer its border takes the
// accent at 0.5 and a soft shadow appears (ease-out, 0.15 s), with the pointing hand. A tile without one only shows
// its help as a tooltip and ignores clicks. A tile with an address is a stop of the Tab chain: it shows the focus
// ring while focused and opens on Space or Return.

#include <QAbstractButton>
#include <QPixmap>
#include <optional>

#include "UI/Icons/Codicon.h"

namespace drovane {

class LevelAnimation;

class UsedTile : public QAbstractButton {
    Q_OBJECT
  public:
    static constexpr int minimumHeight = 92;
    static constexpr int glyphSide = 40;

    struct Glyph {
        // A picture (an application's icon), else the icon-font glyph in white on a rounded tile of `color`.
        QPixmap picture;
        Codicon icon = Codicon::globe;
        QColor color;
    };

    UsedTile(const QString& title, const QString& help, std::optional<QString> address, Glyph glyph,
             QWidget* parent = nullptr);

    QString title() const { return title_; }
    const std::optional<QString>& address() const { return address_; }
    // Whether it looks raised now: hovered and with an address.
    bool isHot() const;
    QColor borderColor() const;
    double shadowOpacity() const;

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

  private:
    QString title_;
    std::optional<QString> address_;
    Glyph glyph_;
    bool hovering_ = false;
    LevelAnimation* animation_;
};

}  // namespace drovane
