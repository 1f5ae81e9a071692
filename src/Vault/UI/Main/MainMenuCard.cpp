#include "UI/Main/MainMenuCard.h"

#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QVBoxLayout>

#include "Shell/AppMenu.h"
#include "UI/Icons/AppIcon.h"
#include "UI/Main/MenuCardRow.h"
#include "UI/QuickAccess/ElidedLabel.h"
#include "UI/Theme/Divider.h"
#include "UI/Theme/Theme.h"

namespace drovane {
namespace {

// A key text of the application's commands as the desktop writes it; other texts unchanged.
QString shownTrailing(MainMenu::Action action, const QString& text) {
    switch (action) {
        case MainMenu::Action::settings:
        case MainMenu::Action::lock:
        case MainMenu::Action::quit:
            return QKeySequence(text, QKeySequence::PortableText).toString(QKeySequence::NativeText);
        default:
            return text;
    }
}

// A divider with 4 points of room above and below.
QWidget* spacedDivider() {
    auto* holder = new QWidget;
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->addWidget(new Divider);
    return holder;
}

}  // namespace

Codicon MainMenuCard::icon(MainMenu::Action action) {
    switch (action) {
        case MainMenu::Action::syncNow:
            return Codicon::sync;
        case MainMenu::Action::quickAccess:
            return Codicon::search;
        case MainMenu::Action::checkForUpdates:
            return Codicon::cloudDownload;
        case MainMenu::Action::workspaces:
            return Codicon::layers;
        case MainMenu::Action::settings:
            return Codicon::settingsGear;
        case MainMenu::Action::lock:
            return Codicon::lock;
        case MainMenu::Action::quit:
            return Codicon::signOut;
    }
    return Codicon::sync;
}

MainMenuCard::MainMenuCard(const MainMenu::Content& content, std::function<void(MainMenu::Action)> act,
                           std::function<void()> close, QWidget* parent)
    : QWidget(parent), content_(content), act_(std::move(act)), close_(std::move(close)) {
    setObjectName(QStringLiteral("mainMenuCard"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->setSpacing(2);
    layout->addWidget(makeHeader());
    // "Sync error" or "Sync waiting" alone leaves the person guessing; the reason is what they can act on. A wait
    // is no failure and is not red.
    if (content_.syncProblem || content_.syncWait) {
        syncNote_ = new QLabel(content_.syncProblem ? *content_.syncProblem : *content_.syncWait);
        syncNote_->setObjectName(content_.syncProblem ? QStringLiteral("syncProblem") : QStringLiteral("syncWait"));
        syncNote_->setFont(Theme::caption());
        syncNote_->setWordWrap(true);
        syncNote_->setContentsMargins(12, 0, 12, 4);
        Theme::setTextColor(syncNote_, content_.syncProblem ? &Theme::red : &Theme::secondary);
        layout->addWidget(syncNote_);
    }
    for (const std::vector<MainMenu::Row>& group : MainMenu::rowGroups(content_)) {
        layout->addWidget(spacedDivider());
        for (const MainMenu::Row& entry : group) {
            std::optional<QString> trailing;
            if (entry.trailing) trailing = shownTrailing(entry.action, *entry.trailing);
            auto* row = new MenuCardRow(icon(entry.action), entry.title, trailing, entry.enabled);
            connect(row, &QAbstractButton::clicked, this, [this, action = entry.action] { choose(action); });
            layout->addWidget(row);
            rows_.push_back(row);
            actions_.push_back(entry.action);
        }
    }
    // The desktop's fonts run wider than the design's: the card grows where a row's title and trailing text would
    // not fit side by side, and only then; the header's line is cut to the width instead.
    int widest = cardWidth;
    for (const MenuCardRow* row : rows_) widest = std::max(widest, row->sizeHint().width() + 2 * padding);
    setFixedWidth(widest);
    if (syncNote_) {
        const int room = widest - 2 * padding;
        syncNote_->setFixedSize(room, syncNote_->heightForWidth(room));
    }
    setFixedHeight(sizeHint().height());
}

QWidget* MainMenuCard::makeHeader() {
    auto* header = new QWidget;
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(12);

    auto* icon = new QLabel;
    icon->setFixedSize(iconSize, iconSize);
    icon->setPixmap(AppIcon::icon().pixmap(QSize(iconSize, iconSize), devicePixelRatioF()));
    row->addWidget(icon, 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    auto* name = new QLabel(AppMenu::productName());
    name->setFont(Theme::headline());
    texts->addWidget(name);
    headerLine_ = new ElidedLabel(Qt::ElideRight, Qt::AlignLeft);
    headerLine_->setFont(Theme::caption());
    headerLine_->setColor(&Theme::secondary);
    headerLine_->setText(MainMenu::headerLine(content_));
    texts->addWidget(headerLine_);
    row->addLayout(texts, 1);
    return header;
}

MenuCardRow* MainMenuCard::row(MainMenu::Action action) const {
    for (size_t index = 0; index < actions_.size(); ++index)
        if (actions_[index] == action) return rows_[index];
    return nullptr;
}

void MainMenuCard::choose(MainMenu::Action action) {
    // Closing the panel may delete this card: keep what runs afterwards.
    const std::function<void(MainMenu::Action)> act = act_;
    const std::function<void()> close = close_;
    if (close) close();
    if (act) act(action);
}

}  // namespace drovane
