#pragma once
// Pastes of text into the program's fields that never hold the window. Qt's line and text edits read the clipboard
// through Qt's clipboard on the GUI thread, which waits for the clipboard's owner up to 5 s at a time, and for as
// long as an owner trickles its text: a program that took the clipboard and hung, or one that sends a byte a second,
// would freeze every window of this one, and a quit would wait for it. Installed on the application, this takes every
// paste into an editable QLineEdit, QTextEdit or QPlainTextEdit (a dialog's too) before Qt does: the paste keys
// (Ctrl+V, Shift+Insert; Ctrl+Shift+Insert takes the PRIMARY selection, as in Qt), a middle click (the PRIMARY
// selection), and the menu of a right click, which Qt builds by asking the clipboard whether it holds text (here its
// Paste is offered whenever the field may be edited: EditMenu). The text is fetched in the background (ClipboardText)
// and put in as Qt's paste puts it once it arrives, at the cursor as it was when the paste was asked for. Text that
// came after the person had moved on would be a wrong value (typed "abc" then the late paste: "abcpasted"), so the
// paste is called off, its fetch ended at once with its X connection and thread, by anything that moves on before the
// text is there: an edit of the field (typing, or any other) or a move of its cursor or selection, Escape in it, the
// focus leaving it (but for a popup over it, such as its own menu), the field going (its sheet or window closed), a
// newer paste, and this going (the program quitting). An owner that does not send the text it offers, one that
// offers too many types to look through, and text too long to paste are said in a tooltip under the field; an empty
// clipboard pastes nothing, as in Qt. The text's copies on the way (its bytes, the UTF-16 text) are wiped, on every
// path. Where the clipboard cannot be read in the background (a desktop without X11) Qt's own paste stays.
//
// A drop of text from another program on such a field (handed over by X11Drops, its data unread) is taken the same
// way: the cursor put where it was dropped and the field focused, as Qt's drop does, its text fetched in the
// background and put in there, the drop called off by the same moves, and the drag source told once it is over
// (taken only when the text went in). Text edits, which ask a drag for its text to know whether they would take it,
// are told by its types while it moves (line edits look at the types themselves). Drags within this program stay
// Qt's. Main thread only.

#include <QMimeData>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>
#include <stop_token>
#include <vector>

#include "Platform/ClipboardText.h"
#include "Platform/X11Drop.h"
#include "Platform/X11SelectionReader.h"

class QWidget;

namespace drovane {

class Executor;

class TextPastes : public QObject {
    Q_OBJECT
  public:
    static const QString ownerSilentText;
    static const QString tooLargeText;
    static const QString tooManyTypesText;
    static const QString dropSourceSilentText;
    static const QString dropTooLargeText;
    static const QString dropTooManyTypesText;

    // Takes the application's pastes; `fetcher` fetches their text and outlives this.
    explicit TextPastes(Executor& fetcher, QObject* parent = nullptr);
    // Calls off the paste under way.
    ~TextPastes() override;

    // Starts a paste of `selection` into `field`, an editable line or text edit, calling off any paste under way.
    void paste(QWidget* field, X11SelectionReader::Selection selection);
    // Starts taking the text of `drop`, dropped at `position` of `receiver` (`field`, or its viewport), into `field`,
    // calling off any paste under way.
    void drop(QWidget* field, QWidget* receiver, QPointF position, X11Drop drop);
    // Whether a paste's (or a drop's) text is awaited.
    bool isFetching() const { return awaited_ != 0; }

    // Leaves the drops of files and images on `field` to the widget around it that reads them as images (the
    // authenticator key field, which follows the field's events after this does).
    static void leaveImageDrops(QWidget* field);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    using Fetch = std::function<ClipboardText::Text(std::stop_token)>;
    // What is said under the field when the text does not come.
    struct Words {
        const QString& ownerSilent;
        const QString& tooLarge;
        const QString& tooManyTypes;
    };
    // Starts fetching text with `fetch`, to put into `field` at its cursor, calling off any paste under way; `from`,
    // a drop's source, is answered when the paste settles.
    void start(QWidget* field, Fetch fetch, const Words& words, std::optional<X11Drop> from);
    // Another program's drag moving over a text edit, `watched` its viewport: told whether the field would take its
    // text by its types. False for every other event, which goes on as it is.
    bool judgeDrag(QObject* watched, QEvent* event);
    // Takes another program's drop of text on `watched`; false when it is not for this.
    bool takeDrop(QObject* watched, QEvent* event);
    // Follows `field` for what calls the awaited paste off (its changes, its going).
    void watch(QWidget* field);
    // Calls off the awaited paste, if any: its fetch ends without waiting for the owner.
    void callOff();
    // No paste is awaited any more.
    void settle();

    Executor& fetcher_;
    std::stop_source stop_;                         // cancels the paste under way
    quint64 pastes_ = 0;                            // started
    quint64 awaited_ = 0;                           // the one whose text is awaited; 0 for none
    QPointer<QWidget> field_;                       // where the awaited paste goes
    std::vector<QMetaObject::Connection> watched_;  // to field_'s changes
    std::optional<X11Drop> drop_;                   // the source of the awaited drop, answered when it settles
    QMimeData standIn_;                             // text in place of a drag's, for a text edit to judge by
};

}  // namespace drovane
