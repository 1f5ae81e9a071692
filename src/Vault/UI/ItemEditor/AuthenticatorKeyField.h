#pragma once
// The editor's row for an item's authenticator key: typed or pasted as text (a Base32 key or an otpauth:// link),
// or read from a QR code in an image pasted from the clipboard, chosen from a file or dropped. While the text is a
// key it shows the current code and the seconds left, to compare with the site. A successful import puts the QR
// payload into the text, masks it and reports the link's issuer and account. Main thread only.
//
// Images are read in the background (the executor's work) while the field says so and the sheet stays usable: the
// clipboard's data too, fetched there on X11 (ClipboardImage), and a file, only a plain one within the size bound
// (a folder, a pipe or a device says it is not an image file; a larger file says it is too large, unread; one that
// cannot be read says so, as does a clipboard whose owner does not send the image it offers). A newer
// image replaces one still being read, which is cancelled (its fetch, file read or decode stops at its next piece or
// row, and its result is dropped), as it is when the text is typed over or the field goes. A drop of a file or an image
// is read as an image wherever it lands on the field, the key's line edit too, even when it also offers text (a file
// manager's drop offers the path): a dropped file is never typed. Another program's drop (X11Drops) is fetched in the
// background as the clipboard's image is, its source told once it has been read or called off. The key read is wiped
// on its way into the field, as every copy of the field's text it makes is.

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <stop_token>

#include "Platform/X11Drop.h"
#include "Session/AuthenticatorKeyImage.h"
#include "Session/AuthenticatorKeyImport.h"

class QLabel;
class QTimer;

namespace drovane {

class Executor;
class FlagBinding;
class PasswordInput;
class Icon;

class AuthenticatorKeyField : public QWidget {
    Q_OBJECT
  public:
    using ImportedHandler = std::function<void(const std::optional<TOTP::Label>&)>;
    // `reader` reads the images; it outlives the field.
    AuthenticatorKeyField(const QString& text, ImportedHandler onImported, Executor& reader, QWidget* parent = nullptr);
    // Cancels the image being read.
    ~AuthenticatorKeyField() override;

    // Lines the key's field up with the fields of the form around it: it starts `fieldStart` points from the left
    // edge (the title and its tip take the room before it) and is `fieldHeight` high.
    void alignWithForm(int fieldStart, int fieldHeight);

    QString text() const;
    void setText(const QString& text);
    bool isRevealed() const;
    const std::optional<AuthenticatorKeyImport::Status>& status() const { return status_; }

    // Starts reading the clipboard's first local file, else its image; says so when it holds neither.
    void pasteImage();
    // Asks for an image file in a window-modal dialog (returning at once) and starts reading the file chosen; a
    // cancelled dialog changes nothing.
    void chooseImage();
    // Starts reading the QR codes of an image file.
    void ingestFile(const QString& path);
    // Takes what reading an image gave: the key and its label, or the status that says why not.
    void ingest(const QRCode::Reading& reading);
    // Whether an image is being read.
    bool isReading() const { return reading_ != 0; }

    // What the preview shows now (for tests): the status line, the code line and its hint, the invalid-key line.
    QLabel* statusLabel() const { return statusText_; }
    QLabel* codeLabel() const { return code_; }
    QLabel* invalidLabel() const { return invalidText_; }
    PasswordInput* input() const { return input_; }

  signals:
    void textChanged(const QString& text);

  protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    // Takes the drags of images and files from the key's line edit.
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // The least room between the title's tip and the field.
    static constexpr int titleGap = 24;

    void refreshPreview();
    void setDropping(bool dropping);
    // Reads in the background the image that `take` offers; `take` is called there too, with the read's cancel.
    // `from`, a drop's source, is told when the read ends.
    void read(std::function<AuthenticatorKeyImage::Offer(std::stop_token)> take, std::optional<X11Drop> from = {});
    // Cancels the image being read, if any: its result will be dropped.
    void stopReading();

    ImportedHandler onImported_;
    Executor& reader_;
    quint64 readings_ = 0;          // images started
    quint64 reading_ = 0;           // the one whose result is awaited; 0 for none
    std::stop_source readingStop_;  // cancels the one read last
    std::optional<X11Drop> drop_;   // the source of the drop being read, answered when the read ends
    FlagBinding* revealed_;
    QWidget* title_;  // "Authenticator key" and its tip
    PasswordInput* input_;
    std::optional<AuthenticatorKeyImport::Status> status_;
    QPointer<QWidget> dropFrame_;  // shown while a drag the field takes is over it; around the field, on its holder
    QWidget* statusLine_;
    Icon* statusIcon_;
    QLabel* statusText_;
    QWidget* codeLine_;
    QLabel* code_;
    QLabel* remaining_;
    QLabel* codeStatus_;
    QLabel* hint_;
    QWidget* invalidLine_;
    QLabel* invalidText_;
    QTimer* tick_;
};

}  // namespace drovane
