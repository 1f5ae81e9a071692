#include "UI/Main/Sidebar.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "Main/MainWindowState.h"
#include "Main/MenuLookStore.h"
#include "Main/SidebarCategoryFlow.h"
#include "Main/SidebarContent.h"
#include "Session/VaultSession.h"
#include "UI/Buttons/IconButton.h"
#include "UI/Categories/CategoryStyle.h"
#include "UI/Icons/Icon.h"
#include "UI/Main/EntryTile.h"
#include "UI/Main/MenuColumn.h"
#include "UI/Main/MenuHeader.h"
#include "UI/Main/MenuRow.h"
#include "UI/Main/SidebarList.h"
#include "UI/Scrollers/ScrollerRoom.h"
#include "UI/Theme/Theme.h"
#include "UI/Tips/Confirmation.h"

namespace drovane {
namespace {

// A vertical run of rows, 2 points apart. The rows stay children of the list itself, so that the list's keys and
// assistive technology see every row as an item of one list; an empty run takes no room.
QVBoxLayout* rowBox() {
    auto* layout = new QVBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(Sidebar::rowSpacing);
    return layout;
}

// Takes a row out of its run at once and frees it later: the row may be the sender of the signal that ends it
// (Return in the draft row, a choice in a category row's menu).
void discard(QLayout* box, QWidget* row) {
    if (!row) return;
    box->removeWidget(row);
    row->hide();
    row->deleteLater();
}

}  // namespace

Sidebar::Sidebar(VaultSession& session, MainWindowState& state, MenuLookStore& looks, SidebarCategoryRows categoryRows,
                 QWidget* parent)
    : QWidget(parent), session_(session), state_(state), looks_(looks), categoryRowMaker_(std::move(categoryRows)) {
    flow_ = new SidebarCategoryFlow(session_, state_, CategoryStyle::paletteNames(), this);
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    scroller_ = new QScrollArea;
    scroller_->setFrameShape(QFrame::NoFrame);
    scroller_->setWidgetResizable(true);
    scroller_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The list inside is the keyboard's stop; the scroller itself would be a second, invisible one.
    scroller_->setFocusPolicy(Qt::NoFocus);
    scroller_->viewport()->setAutoFillBackground(false);
    // The scroller starts at the top of the menu column: its bar keeps clear of the column's rounded corner.
    ScrollerRoom::keepEndsClear(scroller_, int(MenuColumn::cornerRadius), 0);
    scroller_->setWidget(buildList());
    scroller_->widget()->setAutoFillBackground(false);
    layout_->addWidget(scroller_, 1);

    connect(&session_, &VaultSession::itemsChanged, this, &Sidebar::refresh);
    // Items whose file cannot be read count among all items while the vault is unlocked.
    for (auto signal : {&VaultSession::corruptIDsChanged, &VaultSession::stateChanged})
        connect(&session_, signal, this, &Sidebar::refresh);
    connect(&session_, &VaultSession::categoriesChanged, this, &Sidebar::refresh);
    connect(&session_, &VaultSession::newCategoryRequestedChanged, this, [this] {
        if (isVisible()) flow_->takeRequest();
    });
    connect(flow_, &SidebarCategoryFlow::draftChanged, this, &Sidebar::followDraft);
    connect(flow_, &SidebarCategoryFlow::draftStarted, this, &Sidebar::startedDraft);
    connect(flow_, &SidebarCategoryFlow::deletingChanged, this, &Sidebar::askToDelete);
    refresh();
}

QWidget* Sidebar::buildList() {
    auto* list = new SidebarList;
    auto* layout = new QVBoxLayout(list);
    layout->setContentsMargins(listInset, 0, listInset, listInset);
    layout->setSpacing(rowSpacing);

    vaultHeader_ = new MenuHeader(QStringLiteral("Vault"));
    layout->addWidget(vaultHeader_);
    vaultRows_ = {entryRow(MenuEntry::home, std::nullopt), entryRow(MenuEntry::all, 0),
                  entryRow(MenuEntry::favorites, 0), entryRow(MenuEntry::recent, std::nullopt)};
    for (MenuRow* row : vaultRows_) layout->addWidget(row);

    addButton_ = new IconButton(Codicon::add, QStringLiteral("New category"), PillKind::ghost, 22);
    addButton_->setGlyphSize(10);
    connect(addButton_, &QAbstractButton::clicked, flow_, &SidebarCategoryFlow::startDraft);
    categoriesHeader_ = new MenuHeader(QStringLiteral("Categories"), addButton_);
    layout->addWidget(categoriesHeader_);
    categoriesBox_ = rowBox();
    layout->addLayout(categoriesBox_);

    typesHeader_ = new MenuHeader(QStringLiteral("Types"));
    layout->addWidget(typesHeader_);
    for (ItemType type : ItemType::userTypes()) {
        const auto entry = MenuEntry::fromType(type);
        if (!entry) continue;
        typeRows_.push_back(entryRow(*entry, 0));
        layout->addWidget(typeRows_.back());
    }

    tagsHeader_ = new MenuHeader(QStringLiteral("Tags"));
    layout->addWidget(tagsHeader_);
    tagsBox_ = rowBox();
    layout->addLayout(tagsBox_);
    layout->addStretch(1);
    return list;
}

MenuRow* Sidebar::entryRow(MenuEntry entry, std::optional<size_t> count) {
    MenuLookStore& looks = looks_;
    return new MenuRow(
        state_, entry.target(), entry.title(), count, entry,
        [entry, &looks](IconPulse* pulse) { return new EntryTile(entry, entryTileSize, looks, pulse); }, looks_);
}

void Sidebar::setFooter(QWidget* footer) {
    delete footer_;
    footer_ = footer;
    if (footer_) layout_->addWidget(footer_);
}

SidebarList* Sidebar::list() const { return static_cast<SidebarList*>(scroller_->widget()); }

std::vector<MenuHeader*> Sidebar::headers() const {
    std::vector<MenuHeader*> shown = {vaultHeader_, categoriesHeader_, typesHeader_};
    if (!tagsHeader_->isHidden()) shown.push_back(tagsHeader_);
    return shown;
}

void Sidebar::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A request raised while no sidebar was shown (the menu was collapsed) is taken now.
    flow_->takeRequest();
}

void Sidebar::refresh() {
    // Counted once for all three: the items are walked again at every save.
    SidebarContent content =
        SidebarContent::of(session_.items(), session_.categories(), session_.unreadableFiles().size());
    refreshCounts(content);
    refreshCategories(content);
    showTags(std::move(content.tags));
}

void Sidebar::refreshCounts(const SidebarContent& content) {
    vaultRows_[1]->setCount(content.allCount);
    vaultRows_[2]->setCount(content.favoritesCount);
    for (size_t i = 0; i < typeRows_.size() && i < content.types.size(); ++i)
        typeRows_[i]->setCount(content.types[i].second);
}

void Sidebar::refreshCategories(const SidebarContent& content) {
    // The same categories keep their rows (and the pointer's hover on them); only their counts change.
    if (session_.categories() == shownCategories_ && categoryRowMaker_.setCount) {
        for (size_t i = 0; i < categoryRows_.size(); ++i)
            categoryRowMaker_.setCount(categoryRows_[i], content.categories[i].second);
        return;
    }
    shownCategories_ = session_.categories();
    // The draft row stays where it is (after the category rows); only the category rows are made again.
    for (QWidget* row : categoryRows_) discard(categoriesBox_, row);
    categoryRows_.clear();
    int index = 0;
    for (const auto& [category, count] : content.categories) {
        const CategoryInfo asked = category;
        QWidget* row = categoryRowMaker_.row(category, count, [this, asked] { flow_->askToDelete(asked); });
        categoriesBox_->insertWidget(index++, row);
        row->show();
        categoryRows_.push_back(row);
    }
}

void Sidebar::showTags(std::vector<std::string> tags) {
    if (tags != tags_) {
        tags_ = std::move(tags);
        makeTagRows();
    }
    tagsHeader_->setHidden(tags_.empty());
}

void Sidebar::makeTagRows() {
    for (MenuRow* row : tagRows_) discard(tagsBox_, row);
    tagRows_.clear();
    for (const std::string& tag : tags_) {
        auto* row = new MenuRow(
            state_, SidebarSelection::tag(tag), QString::fromStdString(tag), std::nullopt, std::nullopt,
            [](IconPulse*) {
                // The tag glyph at 14 in the secondary colour, in an 18 by 18 frame.
                auto* frame = new QWidget;
                frame->setFixedSize(18, 18);
                auto* icon = new Icon(Codicon::tag, 14, frame);
                icon->setColor(&Theme::secondary);
                icon->move(2, 2);
                return frame;
            },
            looks_);
        tagsBox_->addWidget(row);
        row->show();
        tagRows_.push_back(row);
    }
}

// Drafts only begin with startDraft (draftStarted); this ends the row when the draft goes. The keyboard, if the row
// had it, goes back to where it was when the draft began (else to the rows), not to whatever follows in the chain.
void Sidebar::followDraft() {
    if (flow_->draft()) return;
    if (draftRow_ && draftRow_->isAncestorOf(QApplication::focusWidget())) {
        QWidget* back = draftOpener_ && draftOpener_->isVisible() && draftOpener_->isEnabled()
                            ? draftOpener_.data()
                            : static_cast<QWidget*>(list());
        back->setFocus(Qt::OtherFocusReason);
    }
    discard(categoriesBox_, draftRow_);
    draftRow_ = nullptr;
}

void Sidebar::startedDraft() {
    QWidget* focus = QApplication::focusWidget();
    if (!draftRow_ || !draftRow_->isAncestorOf(focus)) draftOpener_ = focus;
    discard(categoriesBox_, draftRow_);
    draftRow_ = categoryRowMaker_.draftRow(*flow_);
    categoriesBox_->addWidget(draftRow_);
    draftRow_->show();
}

void Sidebar::askToDelete() {
    if (!flow_->deleting() || confirmation_) return;
    const Confirmation::Box made =
        Confirmation::make(this, SidebarCategoryFlow::deleteTitle(flow_->deleting()->name),
                           SidebarCategoryFlow::deleteMessage, SidebarCategoryFlow::deleteActionTitle);
    confirmation_ = made.box;
    QPushButton* remove = made.action;
    connect(confirmation_, &QDialog::finished, this, [this, remove] {
        const bool confirmed = confirmation_->clickedButton() == remove;
        confirmation_ = nullptr;
        // However the dialog closes, the pending deletion ends here.
        if (confirmed)
            flow_->confirmDelete();
        else
            flow_->cancelDelete();
    });
    confirmation_->open();
}

}  // namespace drovane
