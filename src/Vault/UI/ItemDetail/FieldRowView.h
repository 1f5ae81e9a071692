#pragma once
// One field row of the item page's fields card: the label (with the authenticator key's info tip) above the value,
// masked as twelve bullets until revealed, then the reveal button (secrets only) and the copy button. The copy
// button copies the full value concealed, whether it is shown or not, and turns into a green check while the page's
// copied mark names this row. Values wrap, inside a word too when it is longer than a line. Notes, private keys and
// a revealed secret show whole, with the buttons at the top for notes and private keys; other values stop at two
// lines ending in an ellipsis, with the whole value in the row's hover tip (never for a secret).

#include <QWidget>
#include <functional>

#include "UI/ItemDetail/FieldRows.h"

class QLabel;

namespace drovane {

class CopiedMark;
class FieldValueText;
class IconButton;
class RevealedKeys;

class FieldRowView : public QWidget {
    Q_OBJECT
  public:
    // `copy` puts a text on the clipboard as a concealed copy.
    FieldRowView(ItemDetailRules::FieldRow row, RevealedKeys& revealed, CopiedMark& copied,
                 std::function<void(const QString&)> copy, QWidget* parent = nullptr);
    // Overwrites the value it held (a secret's text) when it is the value's last holder.
    ~FieldRowView() override;

    const ItemDetailRules::FieldRow& row() const { return row_; }
    bool isShown() const;
    FieldValueText* valueText() const { return value_; }
    IconButton* revealButton() const { return reveal_; }  // null for a row that is not a secret
    IconButton* copyButton() const { return copy_; }

  protected:
    void changeEvent(QEvent* event) override;

  private:
    void applyLook();
    void applyToolTip();

    ItemDetailRules::FieldRow row_;
    RevealedKeys& revealed_;
    CopiedMark& copied_;
    QLabel* label_;
    FieldValueText* value_;
    IconButton* reveal_ = nullptr;
    IconButton* copy_;
};

}  // namespace drovane
