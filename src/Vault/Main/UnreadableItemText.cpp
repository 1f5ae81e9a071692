#include "Main/UnreadableItemText.h"

#include <cerrno>
#include <cstring>

namespace drovane::UnreadableItemText {

using Kind = ItemFileProblem::Kind;
using RemoteCopy = ItemFileProblem::RemoteCopy;

namespace {

// What is wrong with the file, without the system's reason: "file is damaged" ("files are damaged").
QString state(const ItemFileProblem& problem, bool several) {
    const QString file = several ? QStringLiteral("files ") : QStringLiteral("file ");
    const QString remoteFile = several ? QStringLiteral("remote files ") : QStringLiteral("remote file ");
    const QString is = several ? QStringLiteral("are ") : QStringLiteral("is ");
    const QString olderCopy = several ? QStringLiteral("older copies") : QStringLiteral("an older copy");
    switch (problem.kind) {
        case Kind::damaged:
            return file + is + QStringLiteral("damaged");
        case Kind::missing:
            return file + is + QStringLiteral("missing");
        case Kind::notReadable:
            return file + QStringLiteral("cannot be read");
        case Kind::olderCopy:
            return file + is + olderCopy;
        case Kind::passedOver:
            switch (problem.remoteCopy) {
                case RemoteCopy::damaged:
                    return remoteFile + is + QStringLiteral("damaged");
                case RemoteCopy::missing:
                    return remoteFile + is + QStringLiteral("missing");
                case RemoteCopy::older:
                    return remoteFile + is + olderCopy;
            }
    }
    return {};
}

// The page's words for an item the sync passed over: why, what brings it back, and what the file beneath is.
QString passedOverMessage(const ItemFileProblem& problem) {
    QString why;
    switch (problem.remoteCopy) {
        case RemoteCopy::damaged:
            why = QStringLiteral("as its file on the remote is damaged");
            break;
        case RemoteCopy::missing:
            why = QStringLiteral("as its file is missing from the remote, though the remote vault lists it");
            break;
        case RemoteCopy::older:
            why = QStringLiteral(
                "as its file on the remote is an older copy than the remote vault lists (put back from a backup, "
                "perhaps)");
            break;
    }
    const QString comesBack = QStringLiteral(
        "A computer that holds a good copy of it puts that copy back at its next sync, and the next sync here takes "
        "it.");
    if (problem.heldBefore)
        return QStringLiteral(
                   "Its file is not in the vault folder, though the vault lists it, and the sync could not "
                   "bring it back, ") +
               why + QStringLiteral(". Nothing of it can be shown, copied or exported. ") + comesBack +
               QStringLiteral(" A backup of the vault folder may hold the file too, under this name:");
    return QStringLiteral("This computer has never held this item: the sync passed it over, ") + why +
           QStringLiteral(". Nothing of it can be shown, copied or exported here. ") + comesBack +
           (problem.remoteCopy == RemoteCopy::missing ? QStringLiteral(" The file the remote vault lists:")
                                                      : QStringLiteral(" The file on the remote:"));
}

}  // namespace

QString fileName(const UUID& id) {
    return QStringLiteral("items/") + QString::fromStdString(id.uuidString()) + QStringLiteral(".vitem");
}

QString problem(const ItemFileProblem& problem) { return QStringLiteral("Its ") + state(problem, false); }

QString reason(const ItemFileProblem& problem) {
    if (problem.kind != Kind::notReadable || problem.systemError == 0) return {};
    switch (problem.systemError) {
        case EACCES:
        case EPERM:
            return QStringLiteral("permission denied");
        case EISDIR:
            return QStringLiteral("it is a folder");
        case EIO:
            return QStringLiteral("the disk reported an error");
        default: {
            QString text = QString::fromLocal8Bit(std::strerror(problem.systemError));
            if (!text.isEmpty()) text[0] = text[0].toLower();
            return text;
        }
    }
}

QString whatIsWrong(const ItemFileProblem& problem, bool several) {
    const QString why = reason(problem);
    return state(problem, several) + (why.isEmpty() ? QString() : QStringLiteral(" (") + why + QStringLiteral(")"));
}

QString rowLine(const UnreadableItem& item) { return problem(item.problem) + QStringLiteral(": ") + fileName(item.id); }

QString description(const UnreadableItem& item) {
    return QStringLiteral("Its ") + whatIsWrong(item.problem) + QStringLiteral(": ") + fileName(item.id);
}

QString pageMessage(const ItemFileProblem& problem) {
    const QString unusable = QStringLiteral(", so nothing of it can be shown, copied or exported. ");
    switch (problem.kind) {
        case Kind::damaged:
            return QStringLiteral("Its file in the vault folder is damaged") + unusable +
                   QStringLiteral("A backup of the vault folder may hold it whole.");
        case Kind::missing:
            return QStringLiteral("Its file is not in the vault folder, though the vault lists it") + unusable +
                   QStringLiteral("A backup of the vault folder may hold the file, under this name:");
        case Kind::notReadable:
            if (problem.systemError == EACCES || problem.systemError == EPERM)
                return QStringLiteral("Its file in the vault folder cannot be read (permission denied)") + unusable +
                       QStringLiteral("Check who owns this file and who may read it:");
            if (reason(problem).isEmpty())
                return QStringLiteral("Its file in the vault folder cannot be read") + unusable +
                       QStringLiteral("A backup of the vault folder may hold it whole.");
            return QStringLiteral("Its file in the vault folder cannot be read (") + reason(problem) +
                   QStringLiteral(")") + unusable + QStringLiteral("A backup of the vault folder may hold it whole.");
        case Kind::olderCopy:
            return QStringLiteral(
                "Its file in the vault folder is an older copy than the vault last saved (put back from a backup, "
                "perhaps), so it is not shown: that would undo later changes. A newer backup of the vault folder may "
                "hold the latest copy.");
        case Kind::passedOver:
            return passedOverMessage(problem);
    }
    return {};
}

}  // namespace drovane::UnreadableItemText
