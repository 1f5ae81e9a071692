#include "App/RunningCopyNotice.h"

#include <QFontMetrics>
#include <QIcon>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <algorithm>

#include "Shell/AppMenu.h"

namespace drovane {

namespace {

constexpr int widestText = 640;
constexpr int margin = 8;  // beyond a line's advance, for the glyphs' overhang

}  // namespace

QMessageBox* makeRunningCopyNotice(const RunningCopy::Notice& notice, QWidget* parent, std::function<void()> quit) {
    auto* box = new QMessageBox(QMessageBox::Information, AppMenu::productName(), notice.message, QMessageBox::NoButton,
                                parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setTextFormat(Qt::PlainText);
    box->setInformativeText(notice.informativeText);
    if (auto* informative = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))) {
        // A path may hold what reads as markup; the box would guess so for its informative text.
        informative->setTextFormat(Qt::PlainText);
        // Wide enough for the paths on their lines, as far as a screen allows. A longer path has no place to wrap:
        // it loses its middle to an ellipsis, keeping the folder it starts in and the file. Screen readers and the
        // tooltip have the whole text, and so does the log.
        const QFontMetrics metrics = informative->fontMetrics();
        QStringList lines = notice.informativeText.split('\n');
        int widest = 0;
        for (QString& line : lines) {
            if (notice.paths.contains(line)) line = metrics.elidedText(line, Qt::ElideMiddle, widestText - margin);
            widest = std::max(widest, metrics.horizontalAdvance(line));
        }
        const QString shown = lines.join('\n');
        if (shown != notice.informativeText) {
            box->setInformativeText(shown);
            informative->setToolTip(notice.informativeText);
        }
        informative->setAccessibleName(notice.informativeText);
        informative->setMinimumWidth(std::min(widest + margin, widestText));
    }
    QPushButton* quitButton = box->addButton(QStringLiteral("Quit Drovane"), QMessageBox::DestructiveRole);
    QPushButton* ok = box->addButton(QMessageBox::Ok);
    ok->setIcon(QIcon());  // the style's check mark says nothing here
    box->setDefaultButton(ok);
    box->setEscapeButton(ok);
    QObject::connect(quitButton, &QPushButton::clicked, box, quit);
    auto* quitKeys = new QShortcut(QKeySequence::Quit, box);
    QObject::connect(quitKeys, &QShortcut::activated, box, quit);
    return box;
}

}  // namespace drovane
