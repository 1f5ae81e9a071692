#pragma once
// The heading of a sidebar section: its title (caption size, medium weight, secondary colour) and an optional
// control at the trailing end, 22 points high with 12 points of room above and 2 below (36 in all), inset 8 on the
// leading side and 4 on the trailing side.

#include <QWidget>

class QLabel;

namespace drovane {

class MenuHeader : public QWidget {
    Q_OBJECT
  public:
    static constexpr int lineHeight = 22;
    static constexpr int spaceAbove = 12;
    static constexpr int spaceBelow = 2;

    explicit MenuHeader(const QString& title, QWidget* accessory = nullptr, QWidget* parent = nullptr);

    QString title() const;
    QLabel* titleLabel() const { return title_; }
    QWidget* accessory() const { return accessory_; }

  private:
    QLabel* title_;
    QWidget* accessory_;
};

}  // namespace drovane
