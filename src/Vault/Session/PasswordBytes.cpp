#include "Session/PasswordBytes.h"

#include <QByteArray>

namespace drovane {

SecureBytes passwordBytes(const QString& password) {
    QByteArray utf8 = password.toUtf8();
    SecureBytes bytes(ByteView(reinterpret_cast<const uint8_t*>(utf8.constData()), size_t(utf8.size())));
    utf8.fill('\0');
    return bytes;
}

}  // namespace drovane
