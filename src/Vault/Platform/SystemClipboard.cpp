/*
 * Puts text on the clipboard with two marker formats. It tracks that copy through a guarded
 * pointer, so holdsOurCopy can compare it with what the clipboard now holds.
 */
#include "Platform/SystemClipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace drovane {

void SystemClipboard::putConcealedText(const QString& text) {
    auto* data = new QMimeData;
    data->setText(text);
    data->setData(QString::fromLatin1(passwordManagerHintType), QByteArrayLiteral("secret"));
    data->setData(QString::fromLatin1(concealedType), QByteArray());
    // Kept before setMimeData hands ownership to the clipboard.
    ours_ = data;
    QGuiApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
}

bool SystemClipboard::holdsOurCopy() const {
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Ownership and pointer identity are both checked, so the same text put there by another
    // program is not ours.
    return ours_ && clipboard->ownsClipboard() && clipboard->mimeData(QClipboard::Clipboard) == ours_.data();
}

void SystemClipboard::clear() { QGuiApplication::clipboard()->clear(QClipboard::Clipboard); }

}  // namespace drovane
