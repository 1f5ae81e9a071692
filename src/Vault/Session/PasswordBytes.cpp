#include "Session/PasswordBytes.h"

#include <sodium.h>

#include <QByteArray>

namespace drovane {

SecureBytes passwordBytes(const QString& password) {
    QByteArray utf8 = password.toUtf8();
    SecureBytes bytes(ByteView(reinterpret_cast<const uint8_t*>(utf8.constData()), size_t(utf8.size())));
    utf8.fill('\0');
    return bytes;
}

std::string secretUtf8(const QString& text) {
    QByteArray utf8 = text.toUtf8();
    std::string secret(utf8.constData(), size_t(utf8.size()));
    utf8.fill('\0');
    return secret;
}

void wipe(QString& text) {
    // Writing through a shared string would first detach it, copying the characters once more.
    if (!text.isEmpty() && text.isDetached())
        sodium_memzero(const_cast<QChar*>(text.constData()), size_t(text.size()) * sizeof(QChar));
    text = QString();
}

}  // namespace drovane
