#include "App/RunningCopyNotice.h"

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
        // Wide enough for the paths on their lines, as far as a screen allows; a longer one wraps.
        int widest = 0;
        for (const QString& line : notice.informativeText.split('\n'))
            widest = std::max(widest, informative->fontMetrics().horizontalAdvance(line));
        informative->setMinimumWidth(std::min(widest + 8, widestText));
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
