/*
 * Keeps a motion tile showing its entry's look from MenuLookStore, applying the new icon and
 * colour whenever the store changes.
 */
#include "UI/Main/EntryTile.h"

#include "Main/MenuLookStore.h"

namespace drovane {

EntryTile::EntryTile(MenuEntry entry, double size, MenuLookStore& looks, IconPulse* pulse, QWidget* parent)
    : MotionTile(looks.look(entry).icon, looks.look(entry).color, size, pulse, parent), entry_(entry) {
    // Each change re-reads the look for this entry only, whichever entry actually changed.
    connect(&looks, &MenuLookStore::changed, this, [this, &looks] {
        const MenuLook look = looks.look(entry_);
        setLook(look.icon, look.color);
    });
}

}  // namespace drovane
