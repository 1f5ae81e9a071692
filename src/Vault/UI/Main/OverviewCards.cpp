/*
 * Builds the Overview page as a scroll area whose one page centres a content column. The column
 * holds the header, then the summary grid at index 1 and the type section at index 2, both before
 * a trailing stretch. refresh recomputes the subtitle and rebuilds both grids from the session,
 * the synchroniser and `now_`, and it runs on each of their change signals and on palette changes.
 * measure records the width and rebuilds only when a column count changes. place swaps a freshly
 * built section into the slot of the previous one, whose widget is deleted later.
 */
#include "UI/Main/OverviewCards.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <algorithm>

#include "Main/MainWindowState.h"
#include "Main/OverviewColumns.h"
#include "Main/OverviewFigures.h"
#include "Main/StaleItems.h"
#include "Main/SyncCardTexts.h"
#include "Session/AppSettings.h"
#include "Session/VaultSession.h"
#include "Sync/SyncCoordinator.h"
#include "UI/Categories/CategoryStyle.h"
#include "UI/ItemDetail/ItemDates.h"
#include "UI/Main/SummaryCard.h"
#include "UI/Main/TypeCard.h"
#include "UI/Theme/SectionLabel.h"
#include "UI/Theme/Theme.h"

namespace drovane {
namespace {

// The gap between cells, used both across and down.
constexpr int gridSpacing = 12;

// A grid of `cells` in `columns` equal columns, 12 points apart both ways, each cell at the top of its row.
QWidget* makeGrid(const std::vector<QWidget*>& cells, int columns) {
    auto* grid = new QWidget;
    auto* layout = new QGridLayout(grid);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setHorizontalSpacing(gridSpacing);
    layout->setVerticalSpacing(gridSpacing);
    // Each column gets the same stretch, so all columns are equally wide.
    for (int column = 0; column < columns; ++column) layout->setColumnStretch(column, 1);
    for (size_t i = 0; i < cells.size(); ++i) {
        // Ignored width: the columns share the width equally whatever the cards' texts would like.
        cells[i]->setSizePolicy(QSizePolicy::Ignored, cells[i]->sizePolicy().verticalPolicy());
        // Cell i goes to row i / columns and column i % columns. For example, with 4 cards in 2
        // columns, card 3 lands at row 1, column 1.
        layout->addWidget(cells[i], int(i) / columns, int(i) % columns, Qt::AlignTop);
    }
    return grid;
}

// Maps a sync tone to the card's accent colour. The return after the switch covers any value
// outside the three listed tones.
QColor toneColor(SyncCardTexts::Tone tone) {
    switch (tone) {
        case SyncCardTexts::Tone::secondary:
            return Theme::secondary();
        case SyncCardTexts::Tone::active:
            return CategoryStyle::color(QStringLiteral("purple"));
        case SyncCardTexts::Tone::failed:
            return Theme::red();
    }
    return Theme::secondary();
}

}  // namespace

// `width_` starts at OverviewColumns::initialWidth, so the column counts are defined before the
// first resize is measured.
OverviewCards::OverviewCards(VaultSession& session, SyncCoordinator* sync, MainWindowState& state,
                             std::function<Timestamp()> now, QWidget* parent)
    : QScrollArea(parent),
      session_(session),
      sync_(sync),
      state_(state),
      now_(std::move(now)),
      width_(OverviewColumns::initialWidth) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFocusPolicy(Qt::NoFocus);  // Tab goes from card to card; the area follows the focus
    viewport()->setAutoFillBackground(false);

    auto* page = new QWidget;
    page->setAutoFillBackground(false);
    auto* pageLayout = new QHBoxLayout(page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    content_ = new QWidget;
    // The content is capped at maxContentWidth and centred at the top of the page.
    content_->setMaximumWidth(int(OverviewColumns::maxContentWidth));
    pageLayout->addWidget(content_, 0, Qt::AlignHCenter | Qt::AlignTop);

    auto* column = new QVBoxLayout(content_);
    const int padding = int(OverviewColumns::padding);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(24);

    auto* header = new QVBoxLayout;
    header->setSpacing(4);
    auto* title = new QLabel(QStringLiteral("Overview"));
    title->setFont(Theme::title());
    subtitle_ = new QLabel;
    subtitle_->setFont(Theme::body());
    header->addWidget(title);
    header->addWidget(subtitle_);
    column->addLayout(header);
    // This stretch sits at index 1 until the first build. The summary grid is inserted before it
    // at index 1 and the type section at index 2, which keeps the cards at the top.
    column->addStretch(1);
    setWidget(page);

    // Any of these session signals rebuilds the whole page.
    for (auto signal :
         {&VaultSession::itemsChanged, &VaultSession::corruptIDsChanged, &VaultSession::touchIDEnabledChanged})
        connect(&session_, signal, this, &OverviewCards::refresh);
    // With no synchroniser, only the session signals are connected.
    if (sync_) {
        for (auto signal :
             {&SyncCoordinator::statusChanged, &SyncCoordinator::lastSyncAtChanged, &SyncCoordinator::lastReportChanged,
              &SyncCoordinator::olderCopiesSentChanged, &SyncCoordinator::configChanged})
            connect(sync_, signal, this, &OverviewCards::refresh);
    }
    refresh();
}

int OverviewCards::summaryColumns() const { return OverviewColumns::summaryColumns(width_); }
int OverviewCards::typeColumns() const { return OverviewColumns::typeColumns(width_); }
QString OverviewCards::subtitle() const { return subtitle_->text(); }

// The summary is rebuilt before the types: on the first build, the types section's index 2 is
// right only once the summary grid occupies index 1.
void OverviewCards::refresh() {
    subtitle_->setText(OverviewFigures::subtitle(session_.items(), session_.unreadableFiles().size()));
    Theme::setTextColor(subtitle_, &Theme::secondary);
    rebuildSummary();
    rebuildTypes();
}

void OverviewCards::rebuildSummary() {
    const std::vector<ItemOverview>& items = session_.items();
    const Timestamp now = now_();
    // Turns a card's optional target into its press action. No target gives an empty function, so
    // that card sets no selection.
    const auto select = [this](const std::optional<SidebarSelection>& target) -> std::function<void()> {
        if (!target) return {};
        // The target is copied into the action, so the action does not depend on the texts it came
        // from.
        return [this, target = *target] { state_.setSelection(target); };
    };
    const auto card = [&](const QString& title, Codicon icon, const QColor& color,
                          const OverviewFigures::SummaryTexts& texts) {
        return new SummaryCard(title, icon, color, texts.value, texts.caption, texts.footer, select(texts.target));
    };

    const auto itemsTexts = OverviewFigures::itemsCard(items, session_.unreadableFiles().size());
    const auto rotateTexts = OverviewFigures::rotateCard(items, now);
    const auto securityTexts = OverviewFigures::securityCard(
        session_.touchIDEnabled(), state_.settings().autoLockMinutes(), session_.corruptIDs().size());
    // Without a synchroniser, the texts come from an off status and an off configuration, with no
    // last sync time and no report.
    const SyncCardTexts syncTexts =
        sync_ ? SyncCardTexts::make(
                    sync_->status(), sync_->lastSyncAt(), sync_->lastReport(), sync_->config(),
                    [now](Timestamp at) { return ItemDates::relativeText(at, now); }, sync_->olderCopiesSent())
              : SyncCardTexts::make(SyncCoordinator::Status::off(), {}, {}, RemoteConfig::off(), {});

    // The Sync card is built directly rather than through `card`. Its colour follows the tone, it
    // has no press action, and it can carry caption lines and a notice.
    auto* syncCard = new SummaryCard(QStringLiteral("Sync"), Codicon::sync, toneColor(syncTexts.tone), syncTexts.value,
                                     syncTexts.caption, syncTexts.footer, {});
    syncCard->setCaptionLines(syncTexts.captionLines);
    if (syncTexts.notice) syncCard->setNotice(*syncTexts.notice);
    // This order fixes each card's grid position: Items, Rotate soon, Sync, Security.
    summaryCards_ = {
        card(QStringLiteral("Items"), Codicon::inbox, CategoryStyle::color(QStringLiteral("blue")), itemsTexts),
        card(QString::fromUtf8(StaleItems::title), Codicon::history, CategoryStyle::color(QStringLiteral("orange")),
             rotateTexts),
        syncCard,
        card(QStringLiteral("Security"), Codicon::shield, CategoryStyle::color(QStringLiteral("teal")), securityTexts),
    };

    // A new grid is built every time; the old one leaves through place.
    place(summaryGrid_, makeGrid({summaryCards_.begin(), summaryCards_.end()}, summaryColumns()), 1);
}

// The first call inserts `section` at `index`. Later calls put it into the old section's place in
// the column, so the position stays the same.
void OverviewCards::place(QWidget*& slot, QWidget* section, int index) {
    auto* column = static_cast<QVBoxLayout*>(content_->layout());
    if (slot) {
        // replaceWidget returns the old layout item, which is deleted here; the old widget itself
        // is handled below.
        delete column->replaceWidget(slot, section);
        // Later: the press of one of its cards may be what led here.
        slot->hide();
        slot->deleteLater();
    } else {
        column->insertWidget(index, section);
    }
    // The slot now points at the new section, ready for the next swap.
    slot = section;
}

void OverviewCards::rebuildTypes() {
    const std::vector<ItemOverview>& items = session_.items();
    const Timestamp now = now_();
    // Only the pointers are dropped here. The cards themselves are children of the old section,
    // which place deletes later.
    typeCards_.clear();
    // One card per user type, in userTypes order. Pressing a card selects its type.
    for (ItemType type : ItemType::userTypes()) {
        typeCards_.push_back(new TypeCard(type, OverviewFigures::countOf(items, type),
                                          OverviewFigures::weekly(items, now, type),
                                          [this, type] { state_.setSelection(SidebarSelection::type(type)); }));
    }

    auto* section = new QWidget;
    auto* sectionLayout = new QVBoxLayout(section);
    sectionLayout->setContentsMargins(0, 0, 0, 0);
    sectionLayout->setSpacing(12);
    sectionLayout->addWidget(new SectionLabel(QStringLiteral("By type")));
    sectionLayout->addWidget(makeGrid({typeCards_.begin(), typeCards_.end()}, typeColumns()));

    place(typeGrid_, section, 2);
}

// Packs both column counts into one number, summary × 10 + types. For example, 2 summary and 4
// type columns give 24, so a change in either count changes the number while type columns stay
// under 10.
void OverviewCards::measure() {
    const int columnsBefore = summaryColumns() * 10 + typeColumns();
    // The recorded width is the scroll area's own width.
    width_ = width();
    // The content takes the viewport's width, capped at maxContentWidth, so it narrows when the
    // vertical scroll bar takes room.
    content_->setFixedWidth(std::min(viewport()->width(), int(OverviewColumns::maxContentWidth)));
    // A resize that keeps both column counts keeps the existing cards.
    if (summaryColumns() * 10 + typeColumns() != columnsBefore) {
        rebuildSummary();
        rebuildTypes();
    }
}

void OverviewCards::resizeEvent(QResizeEvent* event) {
    // The base class handles the resize first, then the new size is measured.
    QScrollArea::resizeEvent(event);
    measure();
}

// The viewport narrows without the page resizing when the scroll bar appears: the content follows it.
bool OverviewCards::viewportEvent(QEvent* event) {
    // The base class handles the event first; only a viewport resize triggers a new measurement.
    const bool handled = QScrollArea::viewportEvent(event);
    if (event->type() == QEvent::Resize) measure();
    return handled;
}

void OverviewCards::changeEvent(QEvent* event) {
    QScrollArea::changeEvent(event);
    // A palette change rebuilds everything, because the card colours and the subtitle's colour are
    // read from the theme at build time.
    if (event->type() == QEvent::PaletteChange) refresh();
}

}  // namespace drovane
