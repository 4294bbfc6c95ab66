#include "features/settings/todo_category_editor_view_model.h"

#include "application/state/lists_controller.h"
#include "application/state/todo_controller.h"
#include "core/app_theme.h"
#include "core/todo_colors.h"
#include "core/todo_list_icons.h"
#include "features/todos/home/private_list_passcode.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_state.h"
#include "l10n/localized_app_error.h"

#include <QtCore/QVariantMap>

namespace {

using l10n::texts;

// Turns a stored colour word into the tail of a text key: "blush" becomes "Blush", for
// "listColorBlush". An empty word stays empty.
QString capitalizedWord(const QString &word) { return word.left(1).toUpper() + word.mid(1); }

// Takes the entries from the first index up to, but not including, the second, clamped to the
// catalogue size. A start at or past the end gives an empty list.
QVariantList iconRange(qsizetype from, qsizetype to) {
    const QList<TodoListIconEntry> &all = TodoListIcons::entries();
    QVariantList out;
    for (qsizetype i = from; i < std::min(to, all.size()); ++i)
        out.append(QVariantMap{{QStringLiteral("id"), all.at(i).id},
                               {QStringLiteral("iconName"), all.at(i).glyph.materialName}});
    return out;
}

// Has to agree with primaryIcons(): the entry at index 12 is primary, the one at index 13 is not.
// load() relies on this to decide whether the icons start expanded.
bool isPrimaryIcon(const QString &id) {
    const QList<TodoListIconEntry> &all = TodoListIcons::entries();
    for (qsizetype i = 0; i < std::min<qsizetype>(TodoCategoryEditorViewModel::kPrimaryIconCount, all.size()); ++i)
        if (all.at(i).id == id) return true;
    return false;
}

}  // namespace

// ---- ListDeleteConfirmationTexts -----------------------------------------------------------------------------

QString ListDeleteConfirmationTexts::firstText(const QString &name, int count) {
    return texts().text(count <= 0 ? QStringLiteral("listDeleteText") : QStringLiteral("listDeleteTextWithTodos"),
                        {{QStringLiteral("name"), name}});
}

QString ListDeleteConfirmationTexts::secondText(const QString &name, int count) {
    return texts().text(QStringLiteral("listDeleteSecondText"),
                        {{QStringLiteral("name"), name}, {QStringLiteral("count"), QString::number(count)}});
}

// ---- TodoCategoryEditorViewModel -----------------------------------------------------------------------------

const QStringList &TodoCategoryEditorViewModel::firstShownColors() {
    // These are stored words in the order the collapsed picker shows them; colorOptions() both
    // filters and sorts by this list.
    static const QStringList ids = {QStringLiteral("none"),    QStringLiteral("blush"), QStringLiteral("wheat"),
                                    QStringLiteral("sky"),     QStringLiteral("sage"),  QStringLiteral("coral"),
                                    QStringLiteral("lavender")};
    return ids;
}

TodoCategoryEditorViewModel::TodoCategoryEditorViewModel(QObject *parent) : QObject(parent) {
    // The title and colour names depend on the language and the chip colours on the palette. They
    // are computed when read, so signalling is enough.
    connect(LocalizationState::instance(), &LocalizationState::localeNameChanged, this,
            &TodoCategoryEditorViewModel::stateChanged);
    connect(AppTheme::instance(), &AppTheme::paletteChanged, this, &TodoCategoryEditorViewModel::stateChanged);
    // Gives the icon and colour their normalized starting values before any input is set.
    load();
}

void TodoCategoryEditorViewModel::setLists(ListsController *lists) {
    if (lists == m_listStore) return;
    m_listStore = lists;
    load();
    emit inputsChanged();
}

void TodoCategoryEditorViewModel::setTodos(TodoController *todos) {
    if (todos == m_todos) return;
    m_todos = todos;
    emit inputsChanged();
}

void TodoCategoryEditorViewModel::setCategoryId(const QString &id) {
    // Setting the same id again keeps the draft; start() is the call that reloads regardless.
    if (id == m_categoryId) return;
    m_categoryId = id;
    load();
    emit inputsChanged();
}

void TodoCategoryEditorViewModel::start(const QString &categoryId) {
    // The reload below also runs for an unchanged id, which drops choices left over from an
    // earlier opening. Only inputsChanged depends on the id having moved.
    const bool moved = categoryId != m_categoryId;
    m_categoryId = categoryId;
    load();
    if (moved) emit inputsChanged();
}

// The dialog's state starts from the list as stored when it opens.
void TodoCategoryEditorViewModel::load() {
    // m_list is a copy, not a live view of the store. A blank id, or one that is not found, leaves
    // it empty, and isNew() is then true.
    m_list.reset();
    if (m_listStore && !m_categoryId.isEmpty()) {
        for (const TodoCategory &c : m_listStore->categories())
            if (c.id == m_categoryId) m_list = c;
    }
    // Both ids are normalized, also when nothing is stored, so that later comparisons and save()
    // work with one form.
    m_iconId = TodoListIcons::normalize(m_list ? std::optional(m_list->iconId) : std::nullopt);
    m_colorId = TodoBackgroundColorId::fromStorage(m_list ? m_list->backgroundColorId : std::nullopt).storedWord();
    m_pendingHash.reset();
    if (m_list && m_list->isPrivate()) m_pendingHash = m_list->passwordHash;
    // Starts expanded when the current choice would otherwise be hidden: an icon at index 20 opens
    // the full set, while the colour "sky" leaves the colours collapsed.
    m_allIcons = !isPrimaryIcon(m_iconId);
    m_allColors = !firstShownColors().contains(m_colorId);
    m_errorText.clear();
    emit stateChanged();
}

QString TodoCategoryEditorViewModel::title() const {
    return texts().text(isNew() ? QStringLiteral("listEditorNewTitle") : QStringLiteral("listEditorEditTitle"));
}

QVariantList TodoCategoryEditorViewModel::primaryIcons() const { return iconRange(0, kPrimaryIconCount); }
QVariantList TodoCategoryEditorViewModel::moreIcons() const {
    return iconRange(kPrimaryIconCount, TodoListIcons::entries().size());
}

QVariantList TodoCategoryEditorViewModel::colorOptions() const {
    QList<TodoBackgroundColorId> shown;
    for (TodoBackgroundColorId id : TodoBackgroundColorId::optionsFor()) {
        if (m_allColors || firstShownColors().contains(id.storedWord())) shown.append(id);
    }
    if (!m_allColors) {
        // Catalogue order above; the first-shown order is their own, with the current one last.
        std::sort(shown.begin(), shown.end(), [](TodoBackgroundColorId a, TodoBackgroundColorId b) {
            return firstShownColors().indexOf(a.storedWord()) < firstShownColors().indexOf(b.storedWord());
        });
        const TodoBackgroundColorId current = TodoBackgroundColorId::fromStorage(m_colorId);
        // A colour outside the first-shown ones, picked while expanded, therefore stays visible
        // after collapsing.
        if (!firstShownColors().contains(m_colorId)) shown.append(current);
    }
    const bool dark = AppTheme::instance()->isDark();
    QVariantList out;
    for (TodoBackgroundColorId id : shown) {
        const QString word = id.storedWord();
        // A chip whose id resolves to no colour is painted with the card background.
        const auto colour = id.resolvedColor(dark);
        out.append(QVariantMap{{QStringLiteral("id"), word},
                               {QStringLiteral("name"), texts().text(QStringLiteral("listColor") + capitalizedWord(word))},
                               {QStringLiteral("color"), colour ? *colour : AppTheme::instance()->cardBackground()},
                               {QStringLiteral("isNone"), id == TodoBackgroundColorId::none}});
    }
    return out;
}

void TodoCategoryEditorViewModel::chooseIcon(const QString &id) {
    // Normalized as in load(), so picking the current icon again is recognised as no change.
    const QString icon = TodoListIcons::normalize(id);
    if (icon == m_iconId) return;
    m_iconId = icon;
    emit stateChanged();
}

void TodoCategoryEditorViewModel::chooseColor(const QString &id) {
    const QString word = TodoBackgroundColorId::fromStorage(id).storedWord();
    if (word == m_colorId) return;
    m_colorId = word;
    emit stateChanged();
}

void TodoCategoryEditorViewModel::toggleAllIcons() {
    m_allIcons = !m_allIcons;
    emit stateChanged();
}

void TodoCategoryEditorViewModel::toggleAllColors() {
    m_allColors = !m_allColors;
    emit stateChanged();
}

void TodoCategoryEditorViewModel::requestPrivate(bool on) {
    // Asking for a dialog leaves the draft alone; it changes when the dialog answers. The lock is
    // checked on the stored list, so privacy switched on in this session and not yet saved can be
    // dropped without a passcode.
    if (on) {
        emit setPasscodeRequested();
    } else if (m_list && m_list->isPrivate() && PrivateListPasscode::isLocked(*m_list)) {
        emit verifyPasscodeRequested(m_list->id, PasscodePurpose::TurnPrivateOff);
    } else {
        turnPrivateOff();
    }
    // The checkbox shows the state until a dialog changes it.
    emit stateChanged();
}

QString TodoCategoryEditorViewModel::setNewPasscode(const QString &entry) {
    // A refused entry leaves an earlier pending hash in place. An accepted one is kept as a hash
    // only, and reaches the store with save().
    const auto passcode = PrivateListPasscode::acceptNew(entry);
    if (!passcode) return texts().text(QStringLiteral("passcodeTooShort"));
    m_pendingHash = hashCategoryPassword(*passcode);
    emit stateChanged();
    return {};
}

void TodoCategoryEditorViewModel::continueAfterPasscode(PasscodePurpose purpose) {
    // The draft may have been reloaded as a new list while the dialog was open, and
    // askDeleteConfirmation() dereferences m_list without a check of its own.
    if (!m_list) return;
    if (purpose == PasscodePurpose::TurnPrivateOff)
        turnPrivateOff();
    else
        askDeleteConfirmation();
}

void TodoCategoryEditorViewModel::turnPrivateOff() {
    // The stored list keeps its hash until save() turns the missing pending hash into
    // clearPasswordHash.
    m_pendingHash.reset();
    emit stateChanged();
}

bool TodoCategoryEditorViewModel::save(const QString &name, const QString &note) {
    if (!m_listStore) return false;
    CategorySaveOptions options;
    // The id comes from the loaded list, not from m_categoryId, so an id that was not found is
    // saved as a new list.
    if (m_list) options.previousId = m_list->id;
    options.backgroundColorId = m_colorId;
    options.passwordHash = m_pendingHash;
    // Exactly one of the two holds: a hash to store, or the request to clear it.
    options.clearPasswordHash = !m_pendingHash.has_value();
    if (m_listStore->saveCategory(m_iconId, name, note, options)) {
        m_errorText.clear();
        emit stateChanged();
        return true;
    }
    m_errorText = localizedAppError(texts(), m_listStore->lastErrorKeyText());
    emit stateChanged();
    return false;
}

void TodoCategoryEditorViewModel::requestDelete() {
    if (!m_list) return;
    // For a locked list the flow stops here and comes back through continueAfterPasscode() with
    // the Delete purpose.
    if (PrivateListPasscode::isLocked(*m_list)) {
        emit verifyPasscodeRequested(m_list->id, PasscodePurpose::Delete);
        return;
    }
    askDeleteConfirmation();
}

void TodoCategoryEditorViewModel::askDeleteConfirmation() {
    const int count = m_todos ? m_todos->countInCategory(m_list->id) : 0;
    emit deleteConfirmationRequested(m_list->name, count);
}

void TodoCategoryEditorViewModel::confirmDelete() {
    // Does nothing for a new list or once the controller is gone.
    if (!m_list || !m_listStore) return;
    m_listStore->deleteCategory(m_list->id);
    emit deleted();
}
