#pragma once
// The title band's search field: a capsule (30 points high) holding a search glyph, a plain text field with the
// placeholder "Search" bound to the window's search text (every keystroke writes it), and, while the text is empty,
// the hint of the focus shortcut, else a clear button. Escape in the field empties the text and leaves the field;
// the clear button empties it and leaves the focus where it was. Down or Return hands the keyboard to the results.
// The capsule is filled with Theme::fieldFill (a little stronger while the field has the focus, when it is edged with
// the accent colour); the placeholder and the hint read on that fill. Main thread only.

#include <QWidget>

class QLabel;
class QLineEdit;

namespace drovane {

class IconButton;
class MainWindowState;

class SearchField : public QWidget {
    Q_OBJECT
  public:
    static constexpr int height = 30;
    static constexpr int widest = 380;

    // `shortcutHint` is the focus shortcut as the desktop writes it ("Ctrl+F").
    SearchField(MainWindowState& state, const QString& shortcutHint, QWidget* parent = nullptr);

    QLineEdit* edit() const { return edit_; }
    QLabel* hint() const { return hint_; }
    IconButton* clearButton() const { return clear_; }
    // Puts the cursor into the field (also when it holds text).
    void focusSearch();
    bool hasSearchFocus() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void showQuery();

    MainWindowState& state_;
    QLineEdit* edit_;
    QLabel* hint_;
    IconButton* clear_;
};

}  // namespace drovane
