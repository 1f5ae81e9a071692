#pragma once
// A card that edits a name and a look and confirms: the title, a live tile of the look beside the name field, the
// style picker, and Cancel / confirm pills. The name, icon and colour are the card's own until confirm() hands
// them (the name trimmed of spaces and tabs at both ends) to onConfirm; a blank name cannot be confirmed. Return in
// the name field confirms. The card never closes itself. 300 points wide, padded 16.

#include <QWidget>
#include <functional>

class QLabel;
class QLineEdit;

namespace drovane {

class LookTile;
class PillButton;
class StylePicker;

class LookEditorCard : public QWidget {
    Q_OBJECT
public:
    using ConfirmHandler = std::function<void(const QString& name, const QString& iconName, const QString& colorName)>;

    LookEditorCard(const QString& title, const QString& confirmTitle, const QString& namePlaceholder,
                   ConfirmHandler onConfirm, std::function<void()> onCancel, const QString& name,
                   const QString& iconName, const QString& colorName, QWidget* parent = nullptr);

    // The name with Unicode space separators and tabs removed at both ends (line breaks stay).
    static QString trimmedName(const QString& name);

    QLineEdit* nameField() const { return nameField_; }
    StylePicker* picker() const { return picker_; }
    LookTile* preview() const { return preview_; }
    PillButton* confirmButton() const { return confirm_; }
    PillButton* cancelButton() const { return cancel_; }

    void confirm();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();

    ConfirmHandler onConfirm_;
    std::function<void()> onCancel_;
    QLineEdit* nameField_;
    StylePicker* picker_;
    LookTile* preview_;
    PillButton* confirm_;
    PillButton* cancel_;
};

}  // namespace drovane
