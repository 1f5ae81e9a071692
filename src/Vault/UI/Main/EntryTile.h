#pragma once
// A menu entry drawn as a motion tile in its current look (MenuLookStore::look), redrawn at once whenever the store
// changes. The tile plays its glyph's motion only on its pulse, which the row holding it owns.

#include "Main/MenuEntry.h"
#include "UI/MotionTile/MotionTile.h"

namespace drovane {

class MenuLookStore;

class EntryTile : public MotionTile {
    Q_OBJECT
  public:
    EntryTile(MenuEntry entry, double size, MenuLookStore& looks, IconPulse* pulse = nullptr,
              QWidget* parent = nullptr);

    MenuEntry entry() const { return entry_; }

  private:
    MenuEntry entry_;
};

}  // namespace drovane
