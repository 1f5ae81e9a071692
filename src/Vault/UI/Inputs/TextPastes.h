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
// path. Where the clipboard cannot be read in the background (a desktop without X11) Qt's own paste stays. Main
// thread only.

#include <QObject>
#include <QPointer>
#include <QString>
#include <stop_token>
#include <vector>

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

    // Takes the application's pastes; `fetcher` fetches their text and outlives this.
    explicit TextPastes(Executor& fetcher, QObject* parent = nullptr);
    // Calls off the paste under way.
    ~TextPastes() override;

    // Starts a paste of `selection` into `field`, an editable line or text edit, calling off any paste under way.
    void paste(QWidget* field, X11SelectionReader::Selection selection);
    // Whether a paste's text is awaited.
    bool isFetching() const { return awaited_ != 0; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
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
};

}  // namespace drovane
