#pragma once
// The borderless popup window of MenuPanelController: a Qt popup (it takes the keyboard and closes when the user
// clicks elsewhere) with a rounded popover background (radius 12) and a 0.5-point separator border drawn above its
// content. Losing it for any reason (an outside click, being hidden) and Escape run onDismiss.

#include <QWidget>
#include <functional>

namespace drovane {

class MenuPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr double cornerRadius = 12;
    static constexpr double borderWidth = 0.5;

    // `content` becomes the panel's only child, filling it.
    MenuPanel(QWidget* content, QWidget* parentWindow);

    std::function<void()> onDismiss;
    QWidget* content() const { return content_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void runOnDismiss();

    QWidget* content_;
};

}  // namespace drovane
