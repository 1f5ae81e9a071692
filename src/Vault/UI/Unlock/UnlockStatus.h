#pragma once
// The status area under the lock screen's buttons, 320 by 32 points, showing at most one thing: while busy, the
// small progress indicator; otherwise the last error in red caption text, centred on at most two lines (the second
// cut short with an ellipsis when the text needs more); otherwise nothing. Busy hides an error until it ends.

#include <QWidget>
#include <optional>

class QLabel;

namespace drovane {

class BusyIndicator;

class UnlockStatus : public QWidget {
    Q_OBJECT
  public:
    static constexpr int width = 320;
    static constexpr int height = 32;
    static constexpr int maximumLines = 2;

    explicit UnlockStatus(QWidget* parent = nullptr);

    void showStatus(bool busy, const std::optional<QString>& error);

    BusyIndicator* indicator() const { return indicator_; }
    QLabel* errorLabel() const { return error_; }

    // `text` broken into the lines it takes at `width` in `font`, at most `lines` of them, the last cut short with an
    // ellipsis when more would follow; the lines are joined by line breaks.
    static QString fittedLines(const QString& text, const QFont& font, double width, int lines);

  private:
    void applyColours();

    BusyIndicator* indicator_;
    QLabel* error_;
};

}  // namespace drovane
