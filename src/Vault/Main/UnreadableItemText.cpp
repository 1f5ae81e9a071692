#include "Main/UnreadableItemText.h"

#include <cerrno>
#include <cstring>

namespace drovane::UnreadableItemText {

using Kind = ItemFileProblem::Kind;

QString fileName(const UUID& id) {
    return QStringLiteral("items/") + QString::fromStdString(id.uuidString()) + QStringLiteral(".vitem");
}

QString problem(const ItemFileProblem& problem) {
    switch (problem.kind) {
        case Kind::damaged:
            return QStringLiteral("Its file is damaged");
        case Kind::missing:
            return QStringLiteral("Its file is missing");
        case Kind::notReadable:
            return QStringLiteral("Its file cannot be read");
        case Kind::olderCopy:
            return QStringLiteral("Its file is an older copy");
    }
    return {};
}

QString reason(const ItemFileProblem& problem) {
    if (problem.kind != Kind::notReadable) return {};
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

QString rowLine(const UnreadableItem& item) { return problem(item.problem) + QStringLiteral(": ") + fileName(item.id); }

QString description(const UnreadableItem& item) {
    const QString why = reason(item.problem);
    if (why.isEmpty()) return rowLine(item);
    return problem(item.problem) + QStringLiteral(" (") + why + QStringLiteral("): ") + fileName(item.id);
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
            return QStringLiteral("Its file in the vault folder cannot be read (") + reason(problem) +
                   QStringLiteral(")") + unusable + QStringLiteral("A backup of the vault folder may hold it whole.");
        case Kind::olderCopy:
            return QStringLiteral(
                "Its file in the vault folder is an older copy than the vault last saved (put back from a backup, "
                "perhaps), so it is not shown: that would undo later changes. A newer backup of the vault folder may "
                "hold the latest copy.");
    }
    return {};
}

}  // namespace drovane::UnreadableItemText
