#include "UI/ItemDetail/ItemDetailView.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "Bytes.h"
#include "Crypto/PasswordGenerator.h"
#include "Main/ActionFailures.h"
#include "Session/VaultSession.h"
#include "Store/VaultStore.h"
#include "Sync/SyncCoordinator.h"
#include "UI/Buttons/IconButton.h"
#include "UI/Buttons/PillButton.h"
#include "UI/Categories/CategoryStyle.h"
#include "UI/Icons/Icon.h"
#include "UI/ItemDetail/CopiedMark.h"
#include "UI/ItemDetail/FieldRowView.h"
#include "UI/ItemDetail/FieldRows.h"
#include "UI/ItemDetail/HistoryCard.h"
#include "UI/ItemDetail/ItemDates.h"
#include "UI/ItemDetail/OneTimeCodeRow.h"
#include "UI/ItemDetail/RevealedKeys.h"
#include "UI/ItemDetail/Rotation.h"
#include "UI/ItemDetail/UsedInSection.h"
#include "UI/ItemEditor/ItemSyncButton.h"
#include "UI/QuickAccess/ElidedLabel.h"
#include "UI/Theme/Card.h"
#include "UI/Theme/Divider.h"
#include "UI/Theme/FlowLayout.h"
#include "UI/Theme/IconTile.h"
#include "UI/Theme/Theme.h"
#include "UI/Theme/WrappingLabel.h"
#include "UI/Tips/Confirmation.h"
#include "VaultError.h"

namespace drovane {

namespace {

// What a deletion means to the person: a synced vault hands it on to every other computer.
constexpr const char* deleteMessage =
    "The item and its secrets are deleted here and on every computer this vault syncs with.";

constexpr int maximumColumnWidth = 720;
constexpr int pageInset = 24;
constexpr int tileSize = 40;
constexpr int headerSpacing = 12;
constexpr int minimumGap = 8;
// How much more room than they need the labelled actions want before they replace the icons.
constexpr int formHysteresis = 16;

// The rule between two rows of the fields card, inset on its leading edge.
QWidget* insetDivider(int inset, QWidget* parent) {
    auto* holder = new QWidget(parent);
    auto* layout = new QHBoxLayout(holder);
    layout->setContentsMargins(inset, 0, 0, 0);
    layout->addWidget(new Divider(holder));
    return holder;
}

}  // namespace

ItemDetailView::ItemDetailView(ItemOverview overview, ItemPageServices services, std::function<void()> onEdit,
                               QWidget* parent)
    : QWidget(parent),
      overview_(std::move(overview)),
      services_(std::move(services)),
      onEdit_(std::move(onEdit)),
      revealed_(new RevealedKeys(this)),
      copied_(new CopiedMark(services_.scheduler, this)) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll_ = scroll;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFocusPolicy(Qt::NoFocus);  // Tab goes from control to control; the area follows the focus
    outer->addWidget(scroll);

    auto* page = new QWidget;
    // The page is never wider than the pane: what does not fit wraps or ends in an ellipsis, and nothing (not even
    // focus moving onto a button) scrolls the page sideways.
    QSizePolicy pagePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    pagePolicy.setHeightForWidth(true);
    page->setSizePolicy(pagePolicy);
    auto* centring = new QHBoxLayout(page);
    centring->setContentsMargins(0, 0, 0, 0);
    auto* columnWidget = new QWidget(page);
    columnWidget->setMaximumWidth(maximumColumnWidth);
    auto* column = new QVBoxLayout(columnWidget);
    column->setContentsMargins(pageInset, pageInset, pageInset, pageInset);
    column->setSpacing(16);
    centring->addStretch();
    centring->addWidget(columnWidget, 1);
    centring->addStretch();
    scroll->setWidget(page);

    buildHeader(column);
    sections_ = new QWidget(columnWidget);
    sectionsLayout_ = new QVBoxLayout(sections_);
    sectionsLayout_->setContentsMargins(0, 0, 0, 0);
    sectionsLayout_->setSpacing(16);
    column->addWidget(sections_);
    // The dates and tags wrap onto further lines rather than widen the page.
    auto* metaLine = new QWidget(columnWidget);
    auto* metaFlow = new FlowLayout(12, 2, metaLine);
    for (int i = 0; i < 3; ++i) {
        auto* label = new WrappingLabel(metaLine);
        label->setFont(Theme::caption());
        metaFlow->addWidget(label);
        meta_.push_back(label);
    }
    column->addWidget(metaLine);
    column->addStretch();

    connect(&services_.session, &VaultSession::itemsChanged, this, [this] {
        for (const ItemOverview& item : services_.session.items()) {
            if (item.id() == overview_.id()) return setOverview(item);
        }
    });
    // A sync's merge can change the details under an unchanged time (even an unchanged overview).
    connect(&services_.session, &VaultSession::reloaded, this, &ItemDetailView::scheduleLoad);
    connect(&services_.session, &VaultSession::categoriesChanged, this, &ItemDetailView::applyHeader);
    if (services_.sync)
        connect(services_.sync, &SyncCoordinator::configChanged, this, &ItemDetailView::applySyncButtons);
    scroll_->installEventFilter(this);
    applySyncButtons();
    applyHeader();
    applyMeta();
    // "Updated … ago" moves on with the clock, as the list's times beside it do.
    metaTicks_ = services_.scheduler.callEvery(1, [this] { applyMeta(); });
    scheduleLoad();
}

ItemDetailView::~ItemDetailView() = default;

void ItemDetailView::buildHeader(QVBoxLayout* column) {
    header_ = new QWidget(this);
    auto* rows = new QVBoxLayout(header_);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(8);
    auto* layout = headerRow_ = new QHBoxLayout;
    layout->setSpacing(headerSpacing);
    rows->addLayout(layout);
    actionsBelow_ = new QHBoxLayout;
    actionsBelow_->setContentsMargins(0, 0, 0, 0);
    actionsBelow_->addStretch();
    rows->addLayout(actionsBelow_);
    tile_ = new IconTile(overview_.type, tileSize, header_);
    layout->addWidget(tile_);

    titleColumn_ = new QWidget(header_);
    auto* titles = new QVBoxLayout(titleColumn_);
    titles->setContentsMargins(0, 0, 0, 0);
    titles->setSpacing(2);
    // A title longer than the room left beside the actions takes a second line, and only then ends in an ellipsis.
    title_ = new WrappingLabel(titleColumn_);
    title_->setLineLimit(2);
    title_->setFont(Theme::title());
    QSizePolicy titlePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    titlePolicy.setHeightForWidth(true);
    title_->setSizePolicy(titlePolicy);
    titles->addWidget(title_);
    auto* typeLine = new QHBoxLayout;
    typeLine->setSpacing(4);
    typeName_ = new QLabel(titleColumn_);
    typeName_->setFont(Theme::caption());
    typeLine->addWidget(typeName_);
    categoryPart_ = new QWidget(titleColumn_);
    auto* category = new QHBoxLayout(categoryPart_);
    category->setContentsMargins(0, 0, 0, 0);
    category->setSpacing(4);
    auto* dot = new QLabel(QStringLiteral("\u00B7"), categoryPart_);
    dot->setFont(Theme::caption());
    dot->setObjectName(QStringLiteral("dot"));
    category->addWidget(dot);
    categoryIcon_ = new Icon(Codicon::folder, 10, categoryPart_);
    category->addWidget(categoryIcon_);
    categoryName_ = new ElidedLabel(Qt::ElideRight, Qt::AlignLeft | Qt::AlignVCenter, categoryPart_);
    categoryName_->setFont(Theme::caption());
    category->addWidget(categoryName_, 1);
    typeLine->addWidget(categoryPart_, 1);
    typeLine->addStretch();
    titles->addLayout(typeLine);
    layout->addWidget(titleColumn_, 1);

    actions_ = new QWidget(header_);
    auto* actionRow = new QHBoxLayout(actions_);
    actionRow->setContentsMargins(0, 0, 0, 0);
    actionRow->setSpacing(headerSpacing);
    actionForms_ = new QStackedWidget(actions_);
    auto* labelled = new QWidget(actionForms_);
    auto* labelledRow = new QHBoxLayout(labelled);
    labelledRow->setContentsMargins(0, 0, 0, 0);
    labelledRow->setSpacing(8);
    // The sync buttons stand first in both forms (shown while a sync method is set up); made first, they come first
    // in the Tab order too.
    if (services_.sync) {
        syncPill_ = new ItemSyncButton(*services_.sync, overview_, true, labelled);
        labelledRow->addWidget(syncPill_);
    }
    rotatePill_ = new PillButton(QStringLiteral("Rotate"), Codicon::refresh, PillKind::secondary, false, labelled);
    rotatePill_->setToolTip(ItemDetailRules::rotateHelp(overview_.type));
    editPill_ = new PillButton(QStringLiteral("Edit"), Codicon::edit, PillKind::secondary, false, labelled);
    editPill_->setToolTip(QStringLiteral("Edit this item"));
    labelledRow->addWidget(rotatePill_);
    labelledRow->addWidget(editPill_);
    auto* icons = new QWidget(actionForms_);
    auto* iconRow = new QHBoxLayout(icons);
    iconRow->setContentsMargins(0, 0, 0, 0);
    iconRow->setSpacing(8);
    if (services_.sync) {
        syncIcon_ = new ItemSyncButton(*services_.sync, overview_, false, icons);
        iconRow->addWidget(syncIcon_);
    }
    // A round button has no title to read: its name says what it acts on.
    rotateIcon_ =
        new IconButton(Codicon::refresh, ItemDetailRules::rotateName(overview_.type), PillKind::secondary, 30, icons);
    rotateIcon_->setAccessibleDescription(ItemDetailRules::rotateHelp(overview_.type));
    editIcon_ = new IconButton(Codicon::edit, QStringLiteral("Edit item"), PillKind::secondary, 30, icons);
    iconRow->addWidget(rotateIcon_);
    iconRow->addWidget(editIcon_);
    actionForms_->addWidget(labelled);
    actionForms_->addWidget(icons);
    actionForms_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    actionRow->addWidget(actionForms_);
    delete_ = new IconButton(Codicon::trash, QStringLiteral("Delete item"), PillKind::danger, 30, actions_);
    actionRow->addWidget(delete_);
    layout->addWidget(actions_);

    for (QAbstractButton* rotate :
         {static_cast<QAbstractButton*>(rotatePill_), static_cast<QAbstractButton*>(rotateIcon_)})
        connect(rotate, &QAbstractButton::clicked, this, &ItemDetailView::rotate);
    for (QAbstractButton* edit : {static_cast<QAbstractButton*>(editPill_), static_cast<QAbstractButton*>(editIcon_)})
        connect(edit, &QAbstractButton::clicked, this, [this] {
            if (onEdit_) onEdit_();
        });
    connect(delete_, &IconButton::clicked, this, &ItemDetailView::confirmDelete);
    column->addWidget(header_);
}

void ItemDetailView::applyHeader() {
    title_->setText(overview_.title.empty() ? QString() : QString::fromStdString(overview_.title));
    Theme::setTextColor(title_, &Theme::primary);
    typeName_->setText(QString::fromStdString(overview_.type.displayName()));
    Theme::setTextColor(typeName_, [type = overview_.type] { return Theme::kindText(type); });
    std::optional<CategoryInfo> category = services_.session.category(overview_);
    categoryPart_->setVisible(category.has_value());
    if (category) {
        Theme::setTextColor(categoryPart_->findChild<QLabel*>(QStringLiteral("dot")), &Theme::tertiary);
        categoryIcon_->setIcon(CategoryStyle::icon(category->iconName));
        categoryIcon_->setColor(CategoryStyle::color(category->colorName));
        categoryName_->setText(category->name);
        // A long name may end in an ellipsis, but never before a few of its letters.
        const QFontMetrics metrics(categoryName_->font());
        categoryName_->setMinimumWidth(std::min(metrics.horizontalAdvance(category->name) + 1,
                                                metrics.horizontalAdvance(category->name.left(6) + QChar(0x2026)) + 1));
        categoryName_->setColor(&Theme::secondary);
    }
    const bool rotatable = canRotate();
    rotatePill_->setEnabled(rotatable);
    rotateIcon_->setEnabled(rotatable);
    applyActionForm();
}

void ItemDetailView::applySyncButtons() {
    // The overview of now: its category decides what the buttons say.
    const bool shown = services_.sync && !services_.sync->config().isOff();
    for (ItemSyncButton* button : {syncPill_, syncIcon_}) {
        if (!button) continue;
        button->setOverview(overview_);
        button->setVisible(shown);
    }
    applyActionForm();
}

ItemSyncButton* ItemDetailView::syncButton() const {
    ItemSyncButton* button = showsLabelledActions() ? syncPill_ : syncIcon_;
    return button && !button->isHidden() ? button : nullptr;
}

void ItemDetailView::applyMeta() {
    meta_[0]->setText(QStringLiteral("Created ") + ItemDates::dayText(overview_.createdAt));
    meta_[1]->setText(QStringLiteral("Updated ") + ItemDates::relativeText(overview_.updatedAt, services_.clock()));
    QStringList tags;
    for (const std::string& tag : overview_.tags) tags << QStringLiteral("#") + QString::fromStdString(tag);
    meta_[2]->setText(tags.join(QLatin1Char(' ')));
    meta_[2]->setVisible(!tags.isEmpty());
    for (WrappingLabel* label : meta_) Theme::setTextColor(label, &Theme::tertiary);
}

bool ItemDetailView::showsLabelledActions() const { return actionForms_->currentIndex() == 0; }

int ItemDetailView::headerWidthFor(int scrollWidth) const {
    // The column's width follows from the pane alone: the scroll bar's room is always set aside, so that the bar
    // coming and going with the page's height cannot move the decision.
    const int bar = scroll_->verticalScrollBar()->sizeHint().width();
    return std::min(maximumColumnWidth, scrollWidth - bar) - 2 * pageInset;
}

void ItemDetailView::applyActionForm() {
    // Decided from the pane's width and the texts, never from a size the decision itself changes: the header may
    // follow the chosen form without asking again. The title keeps its natural width first; the labelled pills are
    // used when they fit in what is left, and taken back only once they no longer fit, so a width at the edge
    // cannot flip the form to and fro.
    if (choosingForm_) return;
    const QScopedValueRollback<bool> choosing(choosingForm_, true);
    const QFontMetrics titleMetrics(title_->font());
    const QString title = title_->text();
    QLayoutItem* typeLine = titleColumn_->layout()->itemAt(1);
    const int titleWidth = std::max(titleMetrics.horizontalAdvance(title), typeLine->sizeHint().width());
    // The least the title column may have beside the actions: about 20 characters a line of the title (two lines
    // hold the rest) and the type line with a few letters of the category.
    const int titleLeast = std::max(std::min(titleWidth, titleMetrics.horizontalAdvance(title.left(20)) + 1),
                                    typeLine->minimumSize().width());
    const int labelledWidth = actionForms_->widget(0)->sizeHint().width();
    const int iconsWidth = actionForms_->widget(1)->sizeHint().width();
    const int beside =
        tileSize + headerSpacing + std::max(minimumGap, headerSpacing) + headerSpacing + delete_->sizeHint().width();
    const int width = headerWidthFor(scroll_->width());
    const int room = width - beside - titleWidth;
    const bool labelled =
        !sizedByPane_ || showsLabelledActions() ? room >= labelledWidth : room >= labelledWidth + formHysteresis;
    // Even as icons the actions would leave the title less than its least: they take a row of their own.
    const bool below = !labelled && width - beside - titleLeast < iconsWidth;
    QHBoxLayout* actionsRow = below ? actionsBelow_ : headerRow_;
    if (actionsRow->indexOf(actions_) < 0) {
        (below ? headerRow_ : actionsBelow_)->removeWidget(actions_);
        actionsRow->addWidget(actions_);
    }
    actionForms_->setCurrentIndex(labelled ? 0 : 1);
    actionForms_->setFixedSize(actionForms_->currentWidget()->sizeHint());
}

bool ItemDetailView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == scroll_ && event->type() == QEvent::Resize) {
        applyActionForm();
        sizedByPane_ = true;
    }
    return QWidget::eventFilter(watched, event);
}

void ItemDetailView::setOverview(const ItemOverview& overview) {
    if (overview.id() != overview_.id() || overview == overview_) return;
    const bool updated = overview.updatedAt != overview_.updatedAt;
    const bool recategorised = overview.categoryID != overview_.categoryID;
    overview_ = overview;
    if (recategorised) applySyncButtons();
    applyHeader();
    applyMeta();
    if (updated)
        scheduleLoad();
    else
        rebuildSections();
}

void ItemDetailView::scheduleLoad() {
    // Replacing the handle drops a load that has not run yet.
    pendingLoad_ = services_.scheduler.callAfter(0, [this] { load(); });
}

void ItemDetailView::load() {
    std::optional<VaultStore::ItemCopy> copy;
    std::optional<QString> loadError;
    try {
        const std::shared_ptr<VaultStore>& store = services_.session.store();
        if (!store) throw VaultError::locked();
        copy = store->readForEdit(overview_.id());
    } catch (const std::exception& error) {
        loadError = services_.session.detailsFailure(overview_.id(), error);
    }
    std::optional<ItemDetails> details;
    if (copy) details = std::move(copy->details);
    const bool unchanged = (details_ || loadError_) && details == details_ && loadError == loadError_;
    details_ = std::move(details);
    loadedOverview_.reset();
    loadedBase_.clear();
    if (copy) {
        loadedOverview_ = std::move(copy->overview);
        loadedBase_ = std::move(copy->base);
    }
    loadError_ = std::move(loadError);
    applyHeader();
    if (!unchanged) rebuildSections();
}

void ItemDetailView::rebuildSections() {
    while (QLayoutItem* item = sectionsLayout_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    fieldsCard_ = nullptr;
    usedIn_ = nullptr;
    history_ = nullptr;
    errorLabel_ = nullptr;
    const auto copyText = [this](const QString& text) { copy(text); };

    if (!details_) {
        if (!loadError_) return;
        auto* content = new QWidget;
        auto* line = new QHBoxLayout(content);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(6);
        auto* icon = new Icon(Codicon::warning, 14, content);
        icon->setColor(&Theme::red);
        line->addWidget(icon);
        errorLabel_ = new QLabel(*loadError_, content);
        errorLabel_->setTextFormat(Qt::PlainText);
        errorLabel_->setWordWrap(true);
        Theme::setTextColor(errorLabel_, &Theme::red);
        line->addWidget(errorLabel_, 1);
        sectionsLayout_->addWidget(new Card(16, std::nullopt, false, content, sections_));
        return;
    }

    auto* rows = new QWidget;
    auto* rowsLayout = new QVBoxLayout(rows);
    rowsLayout->setContentsMargins(0, 0, 0, 0);
    rowsLayout->setSpacing(0);
    const std::vector<ItemDetailRules::FieldRow> fieldRows = ItemDetailRules::fieldRows(overview_, *details_);
    for (size_t i = 0; i < fieldRows.size(); ++i) {
        const ItemDetailRules::FieldRow& row = fieldRows[i];
        if (row.kind == ItemDetailRules::FieldRow::Kind::code)
            rowsLayout->addWidget(
                new OneTimeCodeRow(*row.totp, services_.scheduler, services_.clock, *copied_, copyText, rows));
        else
            rowsLayout->addWidget(new FieldRowView(row, *revealed_, *copied_, copyText, rows));
        if (i + 1 < fieldRows.size()) rowsLayout->addWidget(insetDivider(16, rows));
    }
    fieldsCard_ = new Card(0, std::nullopt, false, rows, sections_);
    sectionsLayout_->addWidget(fieldsCard_);

    if (!overview_.urls.empty() || !overview_.bundleIDs.empty()) {
        usedIn_ = new UsedInSection(overview_, services_.applications, services_.openAddress, sections_);
        sectionsLayout_->addWidget(usedIn_);
    }
    if (!details_->history.empty()) {
        history_ = new HistoryCard(details_->history, copyText);
        sectionsLayout_->addWidget(new Card(8, std::nullopt, false, history_, sections_));
    }
}

bool ItemDetailView::canRotate() const {
    return details_.has_value() && ItemDetailRules::rotatableField(overview_.type).has_value();
}

void ItemDetailView::rotate() {
    if (!details_) return;
    std::string secret = PasswordGenerator::generate(ItemDetailRules::rotatedLength, true, true);
    std::optional<ItemDetails> rotated = ItemDetailRules::rotated(overview_.type, *details_, secret);
    wipe(secret);
    if (!rotated) return;
    // The page's own details stay: the saved item's new updatedAt loads them again. The save is an edit of the copy
    // the details were read from, so a change a sync brought since stays beside the new secret.
    auto naming =
        ActionFailures::of(services_.session).begin(QStringLiteral("rotate"), QString::fromStdString(overview_.title));
    services_.session.save(loadedOverview_.value_or(overview_), *rotated, loadedBase_,
                           ActionFailures::holding(std::move(naming)));
}

void ItemDetailView::confirmDelete() {
    if (confirmation_) return;
    const Confirmation::Box made = Confirmation::make(
        this, QStringLiteral("Delete \u201C") + QString::fromStdString(overview_.title) + QStringLiteral("\u201D?"),
        QString::fromLatin1(deleteMessage), QStringLiteral("Delete"));
    confirmation_ = made.box;
    QPushButton* remove = made.action;
    connect(remove, &QPushButton::clicked, this, [this] {
        auto naming = ActionFailures::of(services_.session)
                          .begin(QStringLiteral("delete"), QString::fromStdString(overview_.title));
        services_.session.deleteItem(overview_.id(), ActionFailures::holding(std::move(naming)));
    });
    connect(confirmation_, &QDialog::finished, this, [this] { confirmation_ = nullptr; });
    confirmation_->open();
}

std::vector<FieldRowView*> ItemDetailView::fieldRowViews() const {
    if (!fieldsCard_) return {};
    const QList<FieldRowView*> rows = fieldsCard_->findChildren<FieldRowView*>();
    return {rows.begin(), rows.end()};
}

OneTimeCodeRow* ItemDetailView::codeRow() const {
    return fieldsCard_ ? fieldsCard_->findChild<OneTimeCodeRow*>() : nullptr;
}

QStringList ItemDetailView::metaTexts() const {
    QStringList texts;
    for (WrappingLabel* label : meta_) {
        if (!label->text().isEmpty()) texts << label->text();
    }
    return texts;
}

void ItemDetailView::copy(const QString& text) { services_.copyConcealed(text); }

}  // namespace drovane
