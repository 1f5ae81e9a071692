// Reading the clipboard on an X connection of our own, from another program (xclip, which sends large data in
// pieces) and from an owner that holds its answer (HeldClipboard); and a drop, from another program's drag
// (DragSource).

#include <gtest/gtest.h>

#include <QFile>
#include <future>

#include "DragSource.h"
#include "HeldClipboard.h"
#include "Platform/X11Connection.h"
#include "Platform/X11SelectionReader.h"
#include "Support/TempDir.h"
#include "WaitUntil.h"
#include "Xclip.h"

// After Qt and GoogleTest, whose names Xlib's macros (Bool, Status, None) would break.
// clang-format off
#include <X11/Xatom.h>
#include <X11/Xlib.h>
// clang-format on

namespace drovane::test {
namespace {

using Outcome = X11SelectionReader::Data::Outcome;

// `length` bytes that differ from place to place, in a file offered on the clipboard as `type`.
QByteArray offered(const TempDir& folder, size_t length, const QString& type) {
    QByteArray data(qsizetype(length), '\0');
    for (qsizetype i = 0; i < data.size(); ++i) data[i] = char((i * 131) ^ (i >> 12));
    const QString path = QString::fromStdString((folder / "offered").string());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size()) return {};
    file.close();
    return offerFile(path, type) ? data : QByteArray();
}

// Small data comes in one piece; data past the request size, in many (xclip's INCR transfer). Each is read whole,
// as it was offered, when it fits the bound, and is too large when it is longer by a byte.
TEST(X11SelectionReader, ReadsWhatTheOwnerSendsUpToTheBound) {
    TempDir folder;
    for (size_t length : {size_t(3000), size_t(9) << 20}) {
        SCOPED_TRACE(length);
        const QByteArray data = offered(folder, length, "image/png");
        ASSERT_EQ(size_t(data.size()), length);
        const auto reader = X11SelectionReader::open();
        ASSERT_TRUE(reader);
        const X11SelectionReader::Targets targets = reader->targets({});
        ASSERT_EQ(targets.outcome, Outcome::read);
        EXPECT_NE(std::find(targets.names.begin(), targets.names.end(), "image/png"), targets.names.end());

        const X11SelectionReader::Data read = reader->read("image/png", length, {});
        ASSERT_EQ(read.outcome, Outcome::read);
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(read.bytes.data()), qsizetype(read.size)), data);
        EXPECT_EQ(reader->read("image/png", length - 1, {}).outcome, Outcome::tooLarge);
    }
}

// An owner that does not answer keeps the reader waiting until the caller cancels: the read ends then, cancelled.
TEST(X11SelectionReader, ACancelEndsTheWaitForAnOwnerThatHoldsItsAnswer) {
    HeldClipboard owner("image/png", QByteArray(100, 'x'));
    ASSERT_TRUE(owner.owns());
    std::stop_source cancel;
    std::future<X11SelectionReader::Data> read = std::async(std::launch::async, [&] {
        const auto reader = X11SelectionReader::open();
        return reader ? reader->read("image/png", 1000, cancel.get_token()) : X11SelectionReader::Data{};
    });
    ASSERT_TRUE(waitUntil([&] { return owner.requests() == 1; }));
    EXPECT_EQ(read.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
    cancel.request_stop();
    EXPECT_EQ(read.get().outcome, Outcome::cancelled);

    // Let answer, it is read.
    owner.answer();
    const auto reader = X11SelectionReader::open();
    const X11SelectionReader::Data answered = reader->read("image/png", 1000, {});
    EXPECT_EQ(answered.outcome, Outcome::read);
    EXPECT_EQ(answered.size, 100u);
}

// An owner that answers nothing is given up once it has been silent for ownerPatience; one that ends before it has
// sent what was asked, as soon as its window goes. Either is silent, not a refusal: it offered what it did not send.
TEST(X11SelectionReader, AnOwnerThatStopsAnsweringOrEndsIsSilent) {
    {
        HeldClipboard owner("image/png", QByteArray(100, 'x'));
        ASSERT_TRUE(owner.owns());
        const auto reader = X11SelectionReader::open();
        EXPECT_EQ(reader->targets({}).outcome, Outcome::silent);
    }
    auto owner = std::make_unique<HeldClipboard>("image/png", QByteArray(100, 'x'), HeldClipboard::Holding::onlyData);
    ASSERT_TRUE(owner->owns());
    std::future<X11SelectionReader::Data> read = std::async(std::launch::async, [] {
        const auto reader = X11SelectionReader::open();
        return reader ? reader->read("image/png", 1000, {}) : X11SelectionReader::Data{};
    });
    ASSERT_TRUE(waitUntil([&] { return owner->requests() == 1; }));
    const auto ended = std::chrono::steady_clock::now();
    owner.reset();
    EXPECT_EQ(read.get().outcome, Outcome::silent);
    EXPECT_LT(std::chrono::steady_clock::now() - ended, X11SelectionReader::ownerPatience);
}

// Every type an owner lists is read, however many, whether the list comes whole or in pieces (an INCR transfer): the
// one listed after 5,000 others, and after as many as are looked through, is there, as are those listed with a
// number the X server has no name for. A longer list is too large, and is refused by its length (the property's, or
// the one an INCR transfer starts with) before any of it is read.
TEST(X11SelectionReader, ReadsEveryTypeAnOwnerLists) {
    constexpr int bound = int(X11SelectionReader::mostTargets);
    const struct {
        int typesBefore;
        size_t pieceBytes;
        bool unnamedType;
        Outcome outcome;
    } cases[] = {
        {5000, 0, false, Outcome::read},
        {5000, 4096, false, Outcome::read},
        {3, 0, true, Outcome::read},
        {bound - 2, 65536, false, Outcome::read},  // TARGETS, the made-up types and UTF8_STRING: the bound
        {bound - 1, 0, false, Outcome::tooLarge},
        {bound - 1, 65536, false, Outcome::tooLarge},
    };
    for (const auto& list : cases) {
        SCOPED_TRACE(testing::Message() << list.typesBefore << " types before, pieces of " << list.pieceBytes
                                        << (list.unnamedType ? ", one unnamed" : ""));
        HeldClipboard owner(
            "UTF8_STRING", "text", HeldClipboard::Holding::everything,
            {.typesBefore = list.typesBefore, .pieceBytes = list.pieceBytes, .unnamedType = list.unnamedType});
        ASSERT_TRUE(owner.owns());
        owner.answer();
        const auto reader = X11SelectionReader::open();
        const X11SelectionReader::Targets targets = reader->targets({});
        ASSERT_EQ(targets.outcome, list.outcome);
        if (list.outcome != Outcome::read) {
            EXPECT_TRUE(targets.names.empty());
            continue;
        }
        ASSERT_EQ(targets.names.size(), size_t(list.typesBefore) + 2);
        EXPECT_EQ(targets.names.front(), "TARGETS");
        EXPECT_EQ(targets.names[1], "application/x-held-type-0");
        EXPECT_EQ(targets.names.back(), "UTF8_STRING");
    }
}

QByteArray textOf(const X11SelectionReader::Data& data) {
    return QByteArray(reinterpret_cast<const char*>(data.bytes.data()), qsizetype(data.size));
}

// An owner that answers each request late, with what it holds then. The first reader gives up (cancelled), and the
// next one, opened after it on a new connection, has a window of the same id: X gives a closed connection's ids out
// again. The answer to the first request comes while the next one waits for its own: it is not taken for it (its
// property is deleted unread), and the next reader reads the answer to its own request.
TEST(X11SelectionReader, TakesOnlyTheAnswerToItsOwnRequest) {
    HeldClipboard owner("UTF8_STRING", "held", HeldClipboard::Holding::onlyData);
    ASSERT_TRUE(owner.owns());
    const auto reading = [](std::stop_token cancel) {
        return std::async(std::launch::async, [cancel] {
            const auto reader = X11SelectionReader::open();
            return reader ? reader->read("UTF8_STRING", 1000, cancel) : X11SelectionReader::Data{};
        });
    };
    std::stop_source givenUp;
    auto first = reading(givenUp.get_token());
    ASSERT_TRUE(waitUntil([&] { return owner.requests() == 1; }));
    givenUp.request_stop();
    ASSERT_EQ(first.get().outcome, Outcome::cancelled);

    auto next = reading({});
    ASSERT_TRUE(waitUntil([&] { return owner.requests() == 2; }));
    const std::vector<uint64_t> windows = owner.requestors();
    ASSERT_EQ(windows.front(), windows.back()) << "the X server gave the next reader's window another id";
    owner.answerOldest("FIRST");
    ASSERT_TRUE(waitUntil([&] { return owner.answersDeleted() == 1; }));
    owner.answerOldest("NEXT");
    const X11SelectionReader::Data read = next.get();
    ASSERT_EQ(read.outcome, Outcome::read);
    EXPECT_EQ(textOf(read), "NEXT");
}

// A drop's data is asked for at the drop's time, which its source knows the drop by (it refuses a request at another
// time, as Qt's drags do), among the types its source named: in its first message when they are three or fewer,
// else listed on its window, up to as many as are looked through.
TEST(X11SelectionReader, ReadsADropAtItsTimeAmongTheTypesItsSourceNamed) {
    const auto connection = X11Connection::open();
    ASSERT_TRUE(connection);
    for (int count : {1, 3, 4, 40}) {
        SCOPED_TRACE(count);
        QStringList types;
        for (int i = 1; i < count; ++i) types << QString("application/x-dropped-%1").arg(i);
        types << "text/plain;charset=utf-8";
        DragSource source({types, "dropped words"});
        ASSERT_TRUE(source.ready());
        source.dragTo(connection->root(), QPoint(10, 10));
        source.drop();
        ASSERT_TRUE(waitUntil([&] { return source.dropTime() != 0; }));
        DropOffer offer{uint32_t(source.window()), source.dropTime(), {}, count > 3};
        if (!offer.listed)
            for (const QString& type : types)
                offer.types.push_back(uint32_t(connection->atom(type.toUtf8().constData())));

        const auto reader = X11SelectionReader::open(offer);
        const X11SelectionReader::Targets offered = reader->targets({});
        ASSERT_EQ(offered.outcome, Outcome::read);
        QStringList names;
        for (const std::string& name : offered.names) names << QString::fromStdString(name);
        EXPECT_EQ(names, types);
        const X11SelectionReader::Data read = reader->read("text/plain;charset=utf-8", 1000, {});
        ASSERT_EQ(read.outcome, Outcome::read);
        EXPECT_EQ(textOf(read), "dropped words");
        EXPECT_EQ(source.requestsAtOtherTimes(), 0);

        if (count != 40) continue;
        // A list longer than is looked through is refused by its length, unread.
        const std::vector<unsigned long> many(X11SelectionReader::mostTargets + 1, XA_STRING);
        XChangeProperty(connection->display(), source.window(), connection->atom("XdndTypeList"), XA_ATOM, 32,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(many.data()), int(many.size()));
        ASSERT_TRUE(connection->sync());
        EXPECT_EQ(X11SelectionReader::open(offer)->targets({}).outcome, Outcome::tooLarge);
    }
}

// The PRIMARY selection, which a selection of text makes on X11, is read as the clipboard is.
TEST(X11SelectionReader, ReadsThePrimarySelection) {
    ASSERT_TRUE(offerBytes("selected words", "UTF8_STRING", "primary"));
    const auto reader = X11SelectionReader::open(X11SelectionReader::Selection::primary);
    const X11SelectionReader::Data read = reader->read("UTF8_STRING", 1000, {});
    ASSERT_EQ(read.outcome, Outcome::read);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(read.bytes.data()), qsizetype(read.size)), "selected words");
}

}  // namespace
}  // namespace drovane::test
