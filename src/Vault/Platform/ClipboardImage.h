#pragma once
// The image the clipboard or a drop offers the authenticator key field: the first local file it names (text/uri-list,
// as file managers copy and drag files), else its image data in a format the QR reader decodes (PNG, JPEG, GIF, WebP;
// data in other formats, which only Qt's own readers would decode, is never decoded), else whether it holds an image
// at all.
//
// On X11 the clipboard, and a drop from another program, is read off the GUI thread, on an X connection of its own
// (X11SelectionReader): the window keeps answering while tens of megabytes arrive, and a cancel ends the wait. It is
// read on a thread of its own (ThreadOfItsOwn), so that the X library's unwiped copies of a code's image are filled
// as they go. Elsewhere (a Wayland session without X11) Qt's clipboard and drops are read on the main thread.

#include <QMimeData>
#include <stop_token>

#include "Platform/DropOffer.h"
#include "Session/AuthenticatorKeyImage.h"

namespace drovane::ClipboardImage {

// Whether take() can read this desktop's clipboard. Main thread.
bool readsInTheBackground();

// The clipboard's offer, read on a connection of its own: any thread, X11 only. Ends early, cancelled, once `cancel`
// asks; a clipboard that nothing owns offers nothing, and one whose owner stops answering or goes away before it has
// sent what was asked offers that (ownerSilent).
AuthenticatorKeyImage::Offer take(std::stop_token cancel);
// The same of what a drop from another program offers, found among the types its source named; a source that does
// not send what was asked is sourceSilent.
AuthenticatorKeyImage::Offer takeDropped(const DropOffer& drop, std::stop_token cancel);

// What `data` offers: a drop's from within this program or where takeDropped() cannot read it, or the clipboard's
// where take() cannot read it. Main thread.
AuthenticatorKeyImage::Offer of(const QMimeData& data);

// Whether `data` offers a file or an image: what the field reads, never types.
bool offersImage(const QMimeData& data);

}  // namespace drovane::ClipboardImage
