#pragma once
// The card that changes a menu entry's look: a live preview tile (44 points, replaying its glyph on every change
// of any look) beside the entry's title, "Reset" while the entry is customised, the style picker over every offered
// icon name in eight columns, and "Done". Each pick is stored at once through MenuLookStore; the card shows the
// stored look on every change and keeps nothing of its own, so there is nothing to cancel. 300 points wide,
// padded 16.

#include <QWidget>
#include <functional>

#include "Main/MenuEntry.h"

class QLabel;

namespace drovane {

class IconPulse;
class MenuLookStore;
class MotionTile;
class PillButton;
class StylePicker;

class MenuLookCard : public QWidget {
    Q_OBJECT
  public:
    static constexpr int width = 300;
    static constexpr int padding = 16;
    static constexpr double previewSize = 44;

    MenuLookCard(MenuEntry entry, std::function<void()> onDone, MenuLookStore& looks, QWidget* parent = nullptr);

    MenuEntry entry() const { return entry_; }
    MotionTile* preview() const { return preview_; }
    QLabel* titleLabel() const { return title_; }
    StylePicker* picker() const { return picker_; }
    PillButton* resetButton() const { return reset_; }
    PillButton* doneButton() const { return done_; }
    IconPulse* previewPulse() const { return pulse_; }

  private:
    void showStoredLook();

    MenuEntry entry_;
    std::function<void()> onDone_;
    MenuLookStore& looks_;
    IconPulse* pulse_;
    MotionTile* preview_;
    QLabel* title_;
    PillButton* reset_;
    StylePicker* picker_;
    PillButton* done_;
};

}  // namespace drovane
