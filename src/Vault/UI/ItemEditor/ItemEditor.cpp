/*
 * Builds the sheet that edits one vault item: a header with the type's tile and a favourite star,
 * a scrolling body of details, secrets and linked apps, and a footer with Cancel and Save. Every
 * control writes straight into form_, and Save builds the overview and details from it and hands
 * them to onSave_, which answers later with an error text or nothing. Secret values pass through
 * setField, which wipes the copy it replaces, and the destructor wipes the form's fields and the
 * single-line editors' texts. Save is disabled while a save is pending or the form says it cannot
 * be saved.
 */
#include "UI/ItemEditor/ItemEditor.h"

#include <QApplication>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>

#include "Bytes.h"
#include "Crypto/PasswordGenerator.h"
#include "Platform/ScreenCapturePolicy.h"
#include "Session/FieldLabel.h"
#include "Session/PasswordBytes.h"
#include "UI/Buttons/Dropdown.h"
#include "UI/Buttons/IconButton.h"
#include "UI/Buttons/MenuButton.h"
#include "UI/Buttons/PillButton.h"
#include "UI/Categories/CategoryStyle.h"
#include "UI/Inputs/PasswordInput.h"
#include "UI/Inputs/PlainField.h"
#include "UI/Inputs/RevealKey.h"
#include "UI/Inputs/SecretText.h"
#include "UI/ItemEditor/AuthenticatorKeyField.h"
#include "UI/QuickAccess/ElidedLabel.h"
#include "UI/Scrollers/ScrollCue.h"
#include "UI/Theme/Divider.h"
#include "UI/Theme/IconTile.h"
#include "UI/Theme/SectionLabel.h"
#include "UI/Theme/Theme.h"
#include "UI/Tips/EmptyState.h"

namespace drovane {
namespace {

using SyncChoice = SyncCoordinator::ItemSyncChoice;

// The sheet's fixed width; its height comes from editorHeight.
constexpr int sheetWidth = 520;
// Shown in place of the secret fields when the form reports that the details could not be read.
const QString unreadableText = QStringLiteral(
    "This item's details could not be read, so they are not shown here. Saving is turned off so that the stored "
    "details are not overwritten.");

QString qt(const std::string& text) { return QString::fromStdString(text); }

// The form's single-line fields and dropdowns share one column and one height (a dropdown's pill), so their edges
// line up.
constexpr int labelWidth = 180;  // fits "Websites (comma separated)"
constexpr int labelGap = 8;
// The field column's left edge: 180 + 8 = 188 points from the row's edge, also handed to the
// authenticator key field so its input lines up.
constexpr int fieldStart = labelWidth + labelGap;
constexpr int fieldHeight = PillButtonStyle::regularHeight;

// The title serves as placeholder and accessible name; callers reuse the placeholder as the row's
// title.
QLineEdit* lineField(const QString& title, const QString& text, QWidget* parent) {
    auto* field = new QLineEdit(text, parent);
    field->setPlaceholderText(title);
    field->setAccessibleName(title);
    field->setFixedHeight(fieldHeight);
    return field;
}

// A row with its title on the leading side and the control filling the field column.
QWidget* labelledRow(const QString& label, QWidget* control, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(labelGap);
    auto* title = new QLabel(label, row);
    title->setMinimumWidth(labelWidth);
    title->setBuddy(control);  // names a control that shows no label of its own (a dropdown shows its value)
    layout->addWidget(title);
    // Stretch 1 gives the control all the room the title leaves.
    layout->addWidget(control, 1);
    return row;
}

Dropdown* fieldDropdown(QVariant selected, std::vector<Dropdown::Option> options, QWidget* parent) {
    auto* dropdown = new Dropdown(std::move(selected), std::move(options), 190, parent);
    dropdown->setStretches(true);
    return dropdown;
}

// Returns the box and hands back its layout through `rows` so callers can add rows to it; an empty
// header adds no section label.
QWidget* section(const QString& header, QVBoxLayout*& rows, QWidget* parent) {
    auto* box = new QWidget(parent);
    rows = new QVBoxLayout(box);
    rows->setContentsMargins(16, 12, 16, 12);
    rows->setSpacing(8);
    if (!header.isEmpty()) rows->addWidget(new SectionLabel(header, box));
    return box;
}

// These keys get a captioned QPlainTextEdit; every other key gets a single-line row.
bool isMultiLine(const std::string& key) { return key == "notes" || key == "privateKey" || key == "publicKey"; }
// Only these keys get the Generate button.
bool offersGenerate(const std::string& key) {
    return key == "password" || key == "apiKey" || key == "secret" || key == "passphrase";
}

// An eye names what it shows: "Show password", "Hide API key".
QString revealHelp(const std::string& key, bool shown) {
    return (shown ? QStringLiteral("Hide ") : QStringLiteral("Show ")) + FieldLabel::inSentence(Theme::label(qt(key)));
}

template <typename Widget>
Widget* lookUp(const std::map<std::string, Widget*>& widgets, const std::string& key) {
    const auto found = widgets.find(key);
    return found == widgets.end() ? nullptr : found->second;
}

}  // namespace

// The field values it held go from memory with the editor: the line fields' texts and the form's copies.
ItemEditor::~ItemEditor() {
    // The cast yields a line edit only for the single-line fields; the multi-line editors and the
    // key field give null here.
    for (const auto& [key, editor] : editors_) SecretText::wipe(qobject_cast<QLineEdit*>(editor));
    for (auto& [key, value] : form_.fields) drovane::wipe(value);
}

ItemEditor::ItemEditor(ItemEditorForm form, Surroundings surroundings, SaveHandler onSave,
                       std::function<void()> dismiss, QWidget* parent)
    : QWidget(parent),
      form_(std::move(form)),
      surroundings_(std::move(surroundings)),
      onSave_(std::move(onSave)),
      dismiss_(std::move(dismiss)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(makeHeader());
    // Hidden until setDeletedElsewhere(true).
    deleted_ = new QLabel(QStringLiteral("This item was deleted on another computer. Save brings it back with your "
                                         "changes; Cancel leaves it deleted."),
                          this);
    deleted_->setWordWrap(true);
    deleted_->setFont(Theme::caption());
    deleted_->setContentsMargins(16, 0, 16, 12);
    Theme::setTextColor(deleted_, &Theme::orange);
    deleted_->hide();
    layout->addWidget(deleted_);
    layout->addWidget(new Divider(this));

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // Resizable, so the content takes the viewport's width and only scrolls vertically.
    scroll->setWidgetResizable(true);
    scroll->setFocusPolicy(Qt::NoFocus);  // Tab goes from field to field; the area follows the focus
    auto* content = new QWidget(scroll);
    auto* sections = new QVBoxLayout(content);
    sections->setContentsMargins(0, 0, 0, 0);
    sections->addWidget(makeDetails());
    sections->addWidget(makeSecrets());
    sections->addWidget(makeApps());
    // Keeps the sections at the top when they are shorter than the viewport.
    sections->addStretch();
    scroll->setWidget(content);
    layout->addWidget(scroll, 1);
    // The sheet is as tall as the window allows, often less than its fields; the thin scroll bar alone was missed.
    ScrollCue::attach(scroll, &Theme::canvas);
    // The whole of the field that takes the keyboard comes into view, as far as it fits: the area by itself shows
    // only a text field's cursor, so a tall one (the notes, a key) stayed half below the edge.
    connect(qApp, &QApplication::focusChanged, scroll, [scroll, content](QWidget*, QWidget* now) {
        // Ignores focus leaving the application or landing outside the scrolled content.
        if (!now || !content->isAncestorOf(now)) return;
        constexpr int margin = 4 + ScrollCue::height;  // clear of the cue at either edge
        const int top = now->mapTo(content, QPoint(0, 0)).y() - margin;
        const int bottom = top + now->height() + 2 * margin;
        QScrollBar* bar = scroll->verticalScrollBar();
        // With the bar at 0, a 400-high viewport and a field at y 500 that is 30 high, bottom is
        // 530 + margin, so the bar moves to 130 + margin and the field's lower edge clears the
        // cue.
        if (bottom > bar->value() + scroll->viewport()->height()) bar->setValue(bottom - scroll->viewport()->height());
        // Checked after the bottom, so a field taller than the viewport ends with its top in view.
        if (top < bar->value()) bar->setValue(top);
    });

    layout->addWidget(new Divider(this));
    layout->addWidget(makeFooter());
    // The height depends on the item type, whether sync is configured and the main window's
    // height.
    setFixedSize(sheetWidth, editorHeight());
    ScreenCapturePolicy::excludeFromCapture(this);
    // Sets Save's first state from the form as it was given.
    refreshSave();
}

void ItemEditor::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Without this the favourite star, first in the tab order, took the keys (and a typed space toggled it). Done
    // here, not in the constructor: the window that hosts the editor is only known once it shows.
    if (!shownBefore_) title_->setFocus();
    // Only the first show moves the focus; later shows leave it where it was.
    shownBefore_ = true;
}

int ItemEditor::editorHeight() const {
    return int(ItemEditorForm::editorHeight(form_.type, surroundings_.syncConfigured, surroundings_.mainWindowHeight));
}

QString ItemEditor::heading() const {
    // "Edit " for an existing item, "New " otherwise, followed by the type's display name.
    return (form_.existing ? QStringLiteral("Edit ") : QStringLiteral("New ")) + qt(form_.type.displayName());
}

QWidget* ItemEditor::makeHeader() {
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(12);
    row->addWidget(new IconTile(form_.type, 28, header));
    auto* heading = new QLabel(this->heading(), header);
    heading->setFont(Theme::headline());
    row->addWidget(heading);
    row->addStretch();
    favorite_ = new IconButton(Codicon::starEmpty, {}, PillKind::ghost, 28, header);
    connect(favorite_, &QAbstractButton::clicked, this, [this] {
        // Only the form changes here; the flag is stored when the item is saved.
        form_.favorite = !form_.favorite;
        refreshFavorite();
    });
    row->addWidget(favorite_);
    refreshFavorite();
    return header;
}

void ItemEditor::refreshFavorite() {
    favorite_->setIcon(form_.favorite ? Codicon::starFull : Codicon::starEmpty);
    favorite_->setHelp(form_.favorite ? QStringLiteral("Remove from favorites") : QStringLiteral("Add to favorites"));
    // darker(110) divides the yellow's brightness by 1.1 so it reads on a light background.
    favorite_->setTint(form_.favorite ? LiveColor(QColor(Qt::yellow).darker(110)) : LiveColor(&Theme::secondary));
}

QWidget* ItemEditor::makeDetails() {
    QVBoxLayout* rows = nullptr;
    QWidget* box = section({}, rows, this);

    title_ = lineField(QStringLiteral("Title"), qt(form_.title), box);
    connect(title_, &QLineEdit::textChanged, this, [this](const QString& text) {
        // The title is the only detail field here whose edits re-evaluate the Save button.
        form_.title = text.toStdString();
        refreshSave();
    });
    rows->addWidget(labelledRow(QStringLiteral("Title"), title_, box));

    // The "None" option carries an invalid QVariant, which the handler maps back to no category.
    std::vector<Dropdown::Option> categories{{QVariant(), QStringLiteral("None"), Codicon::circleSlash, {}}};
    for (const CategoryInfo& category : surroundings_.categories)
        categories.push_back({qt(category.id.uuidString()), category.name, CategoryStyle::icon(category.iconName), {}});
    const QVariant selected = form_.categoryID ? QVariant(qt(form_.categoryID->uuidString())) : QVariant();
    auto* category = fieldDropdown(selected, std::move(categories), box);
    connect(category, &Dropdown::selectionChanged, this, [this](const QVariant& value) {
        // A valid value is a category's UUID string, parsed back into the form's id.
        form_.categoryID = value.isValid() ? UUID::parse(value.toString().toStdString()) : std::nullopt;
    });
    rows->addWidget(labelledRow(QStringLiteral("Category"), category, box));

    // Without sync configured there is no sync row and form_.syncChoice keeps the value it came
    // with.
    if (surroundings_.syncConfigured) {
        auto* sync =
            fieldDropdown(int(form_.syncChoice),
                          {{int(SyncChoice::followCategory), QStringLiteral("Follow the category"), Codicon::sync, {}},
                           {int(SyncChoice::always), QStringLiteral("Always sync"), Codicon::cloudUpload, {}},
                           {int(SyncChoice::never), QStringLiteral("Keep on this computer"), Codicon::lock, {}}},
                          box);
        connect(sync, &Dropdown::selectionChanged, this,
                [this](const QVariant& value) { form_.syncChoice = SyncChoice(value.toInt()); });
        syncRow_ = labelledRow(QStringLiteral("Sync"), sync, box);
        rows->addWidget(syncRow_);
    }

    const ItemType type = form_.type;
    // Other types get no username row; the import handler below checks username_ before using it.
    if (type == ItemType::login || type == ItemType::dbCredential || type == ItemType::apiKey) {
        username_ = lineField(type == ItemType::apiKey ? QStringLiteral("Account / owner") : QStringLiteral("Username"),
                              qt(form_.username), box);
        connect(username_, &QLineEdit::textChanged, this,
                [this](const QString& text) { form_.username = text.toStdString(); });
        // The row's title reuses the placeholder, so an API key's row reads "Account / owner".
        rows->addWidget(labelledRow(username_->placeholderText(), username_, box));
    }
    auto* urls = lineField(QStringLiteral("Websites (comma separated)"), qt(form_.urls), box);
    connect(urls, &QLineEdit::textChanged, this, [this](const QString& text) { form_.urls = text.toStdString(); });
    rows->addWidget(labelledRow(urls->placeholderText(), urls, box));
    auto* tags = lineField(QStringLiteral("Tags (comma separated)"), qt(form_.tags), box);
    connect(tags, &QLineEdit::textChanged, this, [this](const QString& text) { form_.tags = text.toStdString(); });
    rows->addWidget(labelledRow(tags->placeholderText(), tags, box));
    return box;
}

QWidget* ItemEditor::makeSecrets() {
    QVBoxLayout* rows = nullptr;
    QWidget* box = section(QStringLiteral("Secrets"), rows, this);
    // Returns before any secret field is made, so editors_ holds no secret editors for such an
    // item.
    if (form_.detailsUnreadable) {
        // Empty rows here would look like the item's real values; say why there are none instead.
        unreadable_ = new QLabel(unreadableText, box);
        unreadable_->setWordWrap(true);
        Theme::setTextColor(unreadable_, &Theme::orange);
        rows->addWidget(unreadable_);
        return box;
    }
    for (const std::string& key : form_.type.fieldKeys()) {
        // The authenticator seed gets its own field with preview and QR import instead of a plain
        // row.
        if (key == "totpSeed") {
            const auto found = form_.fields.find(key);
            keyField_ = new AuthenticatorKeyField(
                found == form_.fields.end() ? QString() : qt(found->second),
                [this](const std::optional<TOTP::Label>& label) {
                    // The imported label may fill the title and username; pushing them into the
                    // line edits makes their textChanged handlers store them again, and the
                    // title's re-checks Save.
                    form_.applyImportedLabel(label);
                    title_->setText(qt(form_.title));
                    if (username_) username_->setText(qt(form_.username));
                },
                surroundings_.imageReader ? *surroundings_.imageReader : callingThread_, box);
            connect(keyField_, &AuthenticatorKeyField::textChanged, this,
                    [this](const QString& text) { setField("totpSeed", text); });
            keyField_->alignWithForm(fieldStart, fieldHeight);
            keyField_->input()->setShownName(FieldLabel::inSentence(Theme::label(qt(key))));
            // Stored with the other editors, so fieldEditor("totpSeed") returns the key field.
            editors_[key] = keyField_;
            rows->addWidget(keyField_);
        } else {
            rows->addWidget(secretField(key));
        }
    }
    return box;
}

QWidget* ItemEditor::secretField(const std::string& key) {
    const QString label = Theme::label(qt(key));
    const auto found = form_.fields.find(key);
    // A key missing from the form starts with empty text.
    const QString value = found == form_.fields.end() ? QString() : qt(found->second);

    if (isMultiLine(key)) {
        auto* stack = new QWidget(this);
        auto* layout = new QVBoxLayout(stack);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(4);
        auto* caption = new QLabel(label, stack);
        caption->setFont(Theme::caption());
        Theme::setTextColor(caption, &Theme::secondary);
        layout->addWidget(caption);
        auto* editor = new QPlainTextEdit(value, stack);
        editor->setAccessibleName(label);
        // Tab leaves the text as it leaves every other field; a key or a note never needs a typed tab.
        editor->setTabChangesFocus(true);
        QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        mono.setPixelSize(12);
        editor->setFont(mono);
        // Notes start at 72 points high, the keys at 100.
        editor->setMinimumHeight(key == "notes" ? 72 : 100);
        Theme::setStyleSheet(editor, [] {
            return QStringLiteral(
                       "QPlainTextEdit { background: palette(base); border: 1px solid %1; border-radius: 8px; "
                       "padding: 8px; }")
                .arg(Theme::hairline().name(QColor::HexArgb));
        });
        connect(editor, &QPlainTextEdit::textChanged, this,
                [this, key, editor] { setField(key, editor->toPlainText()); });
        editors_[key] = editor;
        layout->addWidget(editor);
        return stack;
    }

    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(labelGap);
    auto* field = lineField(label, value, row);
    // Keys in the type's secret set get a monospace font and an eye button, and start masked
    // unless already revealed.
    const bool secret = ItemType::secretFieldKeys().count(key) > 0;
    if (secret) field->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    connect(field, &QLineEdit::textChanged, this, [this, key](const QString& text) { setField(key, text); });
    editors_[key] = field;
    auto* title = new QLabel(label, row);
    title->setMinimumWidth(labelWidth);
    layout->addWidget(title);
    layout->addWidget(field, 1);
    if (secret) {
        auto* reveal = new IconButton(Codicon::eye, revealHelp(key, false), PillKind::ghost, 24, row);
        connect(reveal, &QAbstractButton::clicked, this, [this, key] {
            // erase returns 0 when the key was not revealed, so the click inserts it; otherwise
            // the click has removed it, toggling the state.
            if (!form_.revealed.erase(key)) form_.revealed.insert(key);
            applyRevealed(key);
        });
        reveals_[key] = reveal;
        RevealKey::attach(field, reveal);
        layout->addWidget(reveal);
    }
    if (offersGenerate(key)) {
        auto* generate =
            new IconButton(Codicon::sparkle, QStringLiteral("Generate a strong value"), PillKind::ghost, 24, row);
        connect(generate, &QAbstractButton::clicked, this, [this, key, field] {
            // Replaces the field's text, which its textChanged handler stores through setField;
            // the value is then revealed so it can be seen.
            field->setText(qt(PasswordGenerator::generate(24, true, true)));
            form_.revealed.insert(key);
            applyRevealed(key);
        });
        generates_[key] = generate;
        layout->addWidget(generate);
    }
    // Applies the starting mask from form_.revealed once the row's buttons exist.
    if (secret) applyRevealed(key);
    return row;
}

void ItemEditor::applyRevealed(const std::string& key) {
    const bool shown = form_.revealed.count(key) > 0;
    // The multi-line editors are not line edits, so only single-line fields change echo mode.
    if (auto* field = qobject_cast<QLineEdit*>(lookUp(editors_, key)))
        field->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
    if (IconButton* reveal = lookUp(reveals_, key)) {
        reveal->setIcon(shown ? Codicon::eyeClosed : Codicon::eye);
        reveal->setHelp(revealHelp(key, shown));
    }
}

void ItemEditor::setField(const std::string& key, const QString& value) {
    // The value it replaces, and the UTF-8 made on the way, are secrets: overwritten, not only let go.
    std::string& field = form_.fields[key];
    drovane::wipe(field);
    field = secretUtf8(value);
}

QWidget* ItemEditor::makeApps() {
    QVBoxLayout* rows = nullptr;
    QWidget* box = section({}, rows, this);
    auto* header = new QWidget(box);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->addWidget(new SectionLabel(QStringLiteral("Apps"), header));
    headerRow->addStretch();
    // The menu's items come from linkMenuItems through this callback rather than being fixed here.
    auto* link = new MenuButton(
        QStringLiteral("Link a running app"), Codicon::plug, PillKind::secondary, true, true,
        [this] { return linkMenuItems(); }, header);
    link->setToolTip(QStringLiteral("Quick Access shows this item first when that app is in front"));
    headerRow->addWidget(link);
    rows->addWidget(header);

    // Shown only while no app is linked; refreshApps toggles it.
    appsEmpty_ =
        new EmptyState(Codicon::plug, QStringLiteral("No linked apps"),
                       QStringLiteral("Link an app and Quick Access shows this item first when it is in front."), box);
    appsEmpty_->setFixedHeight(88);
    rows->addWidget(appsEmpty_);
    // A nested layout under the empty state that refreshApps empties and rebuilds on every change.
    appRows_ = new QVBoxLayout;
    appRows_->setSpacing(4);
    rows->addLayout(appRows_);
    refreshApps();
    return box;
}

std::vector<MenuItem> ItemEditor::linkMenuItems() {
    std::vector<MenuItem> items;
    // Without a runningApps callback there is nothing to offer and the menu is empty.
    const auto running = surroundings_.runningApps ? surroundings_.runningApps() : std::vector<LinkableApp>{};
    for (const LinkableApp& app : LinkableApps::offered(running, form_.bundleIDs)) {
        MenuItem item;
        item.title = qt(app.name);
        if (surroundings_.appIcon) {
            const QPixmap icon = surroundings_.appIcon(app.id);
            if (!icon.isNull()) item.image = icon;
        }
        item.action = [this, id = app.id] {
            // Appends the id; refreshApps then rebuilds the rows to include it.
            form_.bundleIDs.push_back(id);
            refreshApps();
        };
        items.push_back(std::move(item));
    }
    return items;
}

void ItemEditor::unlink(const std::string& id) {
    // Removes every occurrence of the id, then rebuilds the rows.
    std::erase(form_.bundleIDs, id);
    refreshApps();
}

void ItemEditor::refreshApps() {
    // takeAt(0) returns null once the layout is empty; each row widget and its layout item are
    // deleted.
    while (QLayoutItem* item = appRows_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    appsEmpty_->setVisible(form_.bundleIDs.empty());
    if (form_.bundleIDs.empty()) return;
    const auto running = surroundings_.runningApps ? surroundings_.runningApps() : std::vector<LinkableApp>{};
    for (const std::string& id : form_.bundleIDs) {
        // Parentless until addWidget puts it in the sheet.
        auto* row = new QWidget;
        // Each row is named by its app id.
        row->setObjectName(qt(id));
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(8);
        if (surroundings_.appIcon) {
            const QPixmap icon = surroundings_.appIcon(id);
            if (!icon.isNull()) {
                auto* image = new QLabel(row);
                image->setPixmap(icon.scaled(18, 18, Qt::KeepAspectRatio, Qt::SmoothTransformation));
                layout->addWidget(image);
            }
        }
        // A long name is cut short rather than widening the sheet.
        auto* name = new ElidedLabel(Qt::ElideMiddle, Qt::AlignLeft | Qt::AlignVCenter, row);
        name->setText(qt(LinkableApps::name(running, id)));
        // linkedNames finds each row's label by this name.
        name->setObjectName(QStringLiteral("appName"));
        layout->addWidget(name, 1);
        auto* unlinkButton = new IconButton(Codicon::close, QStringLiteral("Unlink"), PillKind::ghost, 24, row);
        connect(unlinkButton, &QAbstractButton::clicked, this, [this, id] { unlink(id); });
        layout->addWidget(unlinkButton);
        appRows_->addWidget(row);
    }
}

QStringList ItemEditor::linkedNames() const {
    QStringList names;
    // Rows are in the order of form_.bundleIDs, so the names come in linking order.
    for (int i = 0; i < appRows_->count(); ++i)
        if (QWidget* row = appRows_->itemAt(i)->widget())
            names << row->findChild<ElidedLabel*>(QStringLiteral("appName"))->text();
    return names;
}

QWidget* ItemEditor::makeFooter() {
    auto* footer = new QWidget(this);
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(8);
    saveError_ = new QLabel(footer);
    saveError_->setWordWrap(true);
    // A failure message is shown as plain text, never read as markup.
    saveError_->setTextFormat(Qt::PlainText);
    saveError_->setFont(Theme::caption());
    Theme::setTextColor(saveError_, &Theme::red);
    saveError_->hide();
    row->addWidget(saveError_, 1);
    row->addStretch();
    cancel_ = new PillButton(QStringLiteral("Cancel"), Codicon::close, PillKind::ghost, false, footer);
    save_ = new PillButton(QStringLiteral("Save"), Codicon::check, PillKind::primary, false, footer);
    connect(cancel_, &QAbstractButton::clicked, this, &ItemEditor::cancel);
    connect(save_, &QAbstractButton::clicked, this, &ItemEditor::save);
    row->addWidget(cancel_);
    row->addWidget(save_);
    // On the sheet itself, so Escape cancels from whichever field has the focus.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &ItemEditor::cancel);
    return footer;
}

void ItemEditor::keyPressEvent(QKeyEvent* event) {
    // Line fields leave Return to their parent; the multi-line editors take it for a new line and never pass it on.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        !(event->modifiers() & ~Qt::KeypadModifier)) {
        // Return is taken even while Save is disabled, so it never reaches the parent.
        if (save_->isEnabled()) save();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ItemEditor::refreshSave() { save_->setEnabled(!saving_ && form_.canSave()); }

void ItemEditor::save() {
    // Guards the keyboard path too, since Return calls save directly.
    if (saving_ || !form_.canSave()) return;
    const ItemEditorForm::Result result = form_.build();
    // Captures the built overview's id so the sync choice is recorded for this item once saving
    // succeeds.
    const auto answered = [this, id = result.overview.id()](std::optional<QString> failure) {
        saving_ = false;
        refreshSave();
        if (failure) {
            // The sheet stays with everything typed, so the user can try again or copy it elsewhere.
            saveError_->setText(*failure);
            saveError_->show();
            return;
        }
        saveError_->hide();
        // The sync choice is handed on only after a successful save.
        if (surroundings_.setChoice) surroundings_.setChoice(form_.syncChoice, id);
        if (dismiss_) dismiss_();
    };
    // Without a save handler the sheet finishes at once as if saved.
    if (!onSave_) return answered(std::nullopt);
    // Set before calling onSave_, so Save stays disabled while the answer is pending; answered
    // clears it again.
    saving_ = true;
    refreshSave();
    onSave_(result.overview, result.details, [editor = QPointer<ItemEditor>(this), answered](auto failure) {
        if (editor) answered(std::move(failure));  // a sheet closed meanwhile has nobody to tell
    });
}

void ItemEditor::cancel() {
    // Cancel leaves form_ as it is; nothing is stored.
    if (dismiss_) dismiss_();
}

void ItemEditor::setDeletedElsewhere(bool deleted) { deleted_->setVisible(deleted); }

}  // namespace drovane

namespace drovane {

// Each of these gives null for a key that has no such widget.
QWidget* ItemEditor::fieldEditor(const std::string& key) const { return lookUp(editors_, key); }
IconButton* ItemEditor::revealButton(const std::string& key) const { return lookUp(reveals_, key); }
IconButton* ItemEditor::generateButton(const std::string& key) const { return lookUp(generates_, key); }

}  // namespace drovane
