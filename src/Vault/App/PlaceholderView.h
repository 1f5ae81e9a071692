#pragma once
// A screen that says what will be shown in its place: a glyph, a title and a line of detail, centred on the window
// background. The shell shows one wherever a part of the program is not in this build, so nothing looks empty or
// pretends to work.

#include <QWidget>

#include "UI/Icons/Codicon.h"

class QLabel;

namespace drovane {

class PlaceholderView : public QWidget {
    Q_OBJECT
  public:
    PlaceholderView(Codicon glyph, const QString& title, const QString& detail, QWidget* parent = nullptr);

    QString title() const;
    QString detail() const;
    void setDetail(const QString& detail);

  private:
    QLabel* title_;
    QLabel* detail_;
};

}  // namespace drovane
