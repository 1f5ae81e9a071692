#include "Platform/ClipboardImage.h"

#include <QFile>
#include <QGuiApplication>
#include <QUrl>
#include <algorithm>
#include <optional>

#include "Auth/QRCode.h"
#include "Platform/ThreadOfItsOwn.h"
#include "Platform/X11SelectionReader.h"

namespace drovane::ClipboardImage {

namespace {

using Offer = AuthenticatorKeyImage::Offer;

// The types of image data read, the QR reader's formats, in the order they are preferred.
constexpr const char* readableTypes[] = {"image/png", "image/jpeg", "image/gif", "image/webp"};
constexpr char fileListType[] = "text/uri-list";
// A list of files copied together; only the first is read.
constexpr size_t mostListBytes = size_t(1) << 20;
// What the system's tools (top -H, /proc/<pid>/task/<tid>/comm) call the thread that fetches the image.
constexpr char threadName[] = "clipboard image";

std::filesystem::path pathOf(const QUrl& url) { return QFile::encodeName(url.toLocalFile()).toStdString(); }

// The first entry of a text/uri-list, when it is a local file.
std::optional<std::filesystem::path> firstLocalFile(const QByteArray& list) {
    for (QByteArray line : list.split('\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith('#')) continue;
        const QUrl url = QUrl::fromEncoded(line);
        if (!url.isLocalFile()) return std::nullopt;
        return pathOf(url);
    }
    return std::nullopt;
}

Offer ofData(X11SelectionReader::Data data) {
    Offer offer = Offer::of(Offer::Kind::data);
    offer.size = data.size;
    offer.bytes = std::move(data.bytes);
    return offer;
}

Offer fetch(const std::unique_ptr<X11SelectionReader>& reader, const std::stop_token& cancel) {
    using Outcome = X11SelectionReader::Outcome;
    if (!reader) return Offer::of(Offer::Kind::nothing);
    const X11SelectionReader::Targets targets = reader->targets(cancel);
    if (cancel.stop_requested()) return Offer::of(Offer::Kind::cancelled);
    if (targets.outcome == Outcome::silent) return Offer::of(Offer::Kind::ownerSilent);
    if (targets.outcome != Outcome::read) return Offer::of(Offer::Kind::nothing);
    const std::vector<std::string>& types = targets.names;
    const auto offers = [&](const char* type) { return std::find(types.begin(), types.end(), type) != types.end(); };

    if (offers(fileListType)) {
        const X11SelectionReader::Data list = reader->read(fileListType, mostListBytes, cancel);
        if (list.outcome == Outcome::cancelled) return Offer::of(Offer::Kind::cancelled);
        if (list.outcome == Outcome::silent) return Offer::of(Offer::Kind::ownerSilent);
        if (list.outcome == Outcome::read)
            if (auto file =
                    firstLocalFile(QByteArray(reinterpret_cast<const char*>(list.bytes.data()), qsizetype(list.size))))
                return Offer::ofFile(std::move(*file));
    }
    for (const char* type : readableTypes) {
        if (!offers(type)) continue;
        X11SelectionReader::Data data = reader->read(type, QRCode::maxFileBytes, cancel);
        switch (data.outcome) {
            case Outcome::read:
                return ofData(std::move(data));
            case Outcome::tooLarge:
                return Offer::of(Offer::Kind::tooLarge);
            case Outcome::cancelled:
                return Offer::of(Offer::Kind::cancelled);
            case Outcome::silent:
                // Another type would keep the person waiting as long again, for an owner that has stopped answering.
                return Offer::of(Offer::Kind::ownerSilent);
            case Outcome::refused:
                break;  // another type may still come
        }
    }
    const bool image =
        std::any_of(types.begin(), types.end(), [](const std::string& type) { return type.starts_with("image/"); });
    return Offer::of(image ? Offer::Kind::otherImage : Offer::Kind::nothing);
}

}  // namespace

bool readsInTheBackground() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

// The X library's replies that carried the image (a QR code's key) are freed unwiped: on a thread that ends, they
// are filled as they go.
Offer take(std::stop_token cancel) {
    return ThreadOfItsOwn::run(threadName, X11SelectionReader::threadStackBytes,
                               [&cancel] { return fetch(X11SelectionReader::open(), cancel); });
}

Offer takeDropped(const DropOffer& drop, std::stop_token cancel) {
    Offer offer = ThreadOfItsOwn::run(threadName, X11SelectionReader::threadStackBytes,
                                      [&drop, &cancel] { return fetch(X11SelectionReader::open(drop), cancel); });
    if (offer.kind == Offer::Kind::ownerSilent) offer.kind = Offer::Kind::sourceSilent;
    return offer;
}

Offer of(const QMimeData& data) {
    if (data.hasUrls() && !data.urls().isEmpty() && data.urls().first().isLocalFile())
        return Offer::ofFile(pathOf(data.urls().first()));
    for (const char* type : readableTypes)
        if (data.hasFormat(type)) {
            const QByteArray bytes = data.data(type);
            return Offer::ofData(bytes.constData(), size_t(bytes.size()));
        }
    return Offer::of(data.hasImage() ? Offer::Kind::otherImage : Offer::Kind::nothing);
}

bool offersImage(const QMimeData& data) { return data.hasUrls() || data.hasImage(); }

}  // namespace drovane::ClipboardImage
