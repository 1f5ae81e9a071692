#pragma once
// The application's password field: a borderless line edit that hides its text unless `revealed` is set, with a
// round eye button (ghost, 24 points) at its right that flips `revealed` ("Show password" / "Hide password", or
// another name of what it shows: setShownName).
// The eye is out of the Tab chain; Ctrl+H in the field presses it (RevealKey).
// The one line edit only changes its echo mode, so the text and the cursor survive every switch; a field that had
// focus keeps it. Return emits `submitted` once. The text is the field's own (text(), setText(), textEdited);
// `revealed` belongs to the caller and may be shared by several fields. The field's accessible name is the title.
// The line edit is a SecretField: what was typed is overwritten in memory when it goes.

#include <QWidget>

class QLineEdit;

namespace drovane {

class FlagBinding;
class IconButton;
class SecretField;

class PasswordInput : public QWidget {
    Q_OBJECT
  public:
    // `revealed` may be null: the input then owns a flag of its own, starting hidden.
    PasswordInput(const QString& title, FlagBinding* revealed, bool autofocus = false,
                  Qt::Alignment alignment = Qt::AlignLeft, QWidget* parent = nullptr);
    QString text() const;
    void setText(const QString& text);
    bool isRevealed() const;
    FlagBinding* revealed() const { return revealed_; }
    QLineEdit* field() const;
    // Empties the field with what was typed overwritten in memory (SecretField::wipe); emits no signal.
    void wipe();
    // Gives the line edit the ordinary frame and base of a text field, for a form of framed fields, in place of the
    // plain look it starts with.
    void setFramed();
    // Read-only: the field keeps the keyboard but takes no typing and looks so (ReadOnlyField), while the text it
    // holds is being checked.
    void setReadOnly(bool readOnly);
    bool isReadOnly() const;
    IconButton* eyeButton() const { return eye_; }
    // What the field holds, as the eye names it ("password" unless set): "Show authenticator key".
    void setShownName(const QString& name);

  signals:
    void textChanged(const QString& text);
    // Return was pressed in the field.
    void submitted();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void toggle();
    void applyRevealed();

    FlagBinding* revealed_;
    QString shownName_ = QStringLiteral("password");
    bool autofocus_;
    SecretField* field_;
    IconButton* eye_;
};

}  // namespace drovane
