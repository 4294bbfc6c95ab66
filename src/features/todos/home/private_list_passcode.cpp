/*
 * Backs a passcode dialog that either checks an entry against a private list or accepts a new
 * code, depending on whether a list id is set. Both paths go through submit, which returns whether
 * the dialog may close and records an error text otherwise. Titles and messages are looked up on
 * each read, so a change of language, list or store just announces textsChanged. Remembered
 * unlocks live in the shared PrivateListUnlocks, which isLocked consults.
 */
#include "features/todos/home/private_list_passcode.h"

#include "application/state/private_list_unlocks.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_state.h"

namespace {
using l10n::texts;
}  // namespace

PrivateListPasscode::PrivateListPasscode(QObject *parent) : QObject(parent) {
    connect(LocalizationState::instance(), &LocalizationState::localeNameChanged, this,
            &PrivateListPasscode::textsChanged);
}

void PrivateListPasscode::setLists(ListsController *lists) {
    if (lists == m_listStore) return;
    m_listStore = lists;
    emit listsChanged();
    emit textsChanged();
}

void PrivateListPasscode::setListId(const QString &id) {
    if (id == m_listId) return;
    m_listId = id;
    emit listIdChanged();
    emit textsChanged();
}

QString PrivateListPasscode::title() const {
    return texts().text(verifyMode() ? QStringLiteral("passcodeEnterTitle") : QStringLiteral("passcodeSetTitle"));
}

QString PrivateListPasscode::message() const {
    if (!verifyMode()) return texts().text(QStringLiteral("passcodeSetMessage"));
    std::optional<TodoCategory> list;
    if (m_listStore) list = TodoCategoryListX::categoryById(m_listStore->categories(), m_listId);
    // When the list cannot be found, its id stands in for the name.
    return texts().text(QStringLiteral("passcodeEnterMessage"),
                        {{QStringLiteral("name"), list ? list->name : m_listId}});
}

QString PrivateListPasscode::confirmLabel() const { return texts().text(QStringLiteral("passcodeConfirm")); }

void PrivateListPasscode::setRemember(bool remember) {
    if (remember == m_remember) return;
    m_remember = remember;
    emit rememberChanged();
}

void PrivateListPasscode::setError(const QString &key) {
    m_errorText = key.isEmpty() ? QString() : texts().text(key);
    emit errorTextChanged();
}

bool PrivateListPasscode::submit(const QString &input) {
    if (!verifyMode()) {
        const std::optional<QString> passcode = acceptNew(input);
        if (!passcode) {
            setError(QStringLiteral("passcodeTooShort"));
            return false;
        }
        // Set before setError, because acceptedPasscode shares the errorTextChanged signal emitted
        // there; the other order would let bindings read the old code.
        m_accepted = *passcode;
        setError({});
        return true;
    }
    const QString entry = input.trimmed();
    std::optional<TodoCategory> list;
    if (m_listStore) list = TodoCategoryListX::categoryById(m_listStore->categories(), m_listId);
    // An unknown list, or no store at all, is reported like a wrong passcode.
    if (!list || !matches(*list, entry)) {
        setError(QStringLiteral("passcodeIncorrect"));
        return false;
    }
    if (m_remember) PrivateListUnlocks::instance()->unlock(m_listId);
    setError({});
    return true;
}

// Empty text passes so that the field can be cleared; the minimum length is checked in acceptNew.
// Digits of other scripts are refused, since the range is '0' to '9'.
bool PrivateListPasscode::isAcceptableInput(const QString &text) {
    if (text.size() > kMaxLength) return false;
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

bool PrivateListPasscode::isLocked(const TodoCategory &list) {
    return list.isPrivate() && !PrivateListUnlocks::instance()->contains(list.id);
}

bool PrivateListPasscode::matches(const TodoCategory &list, const QString &input) {
    // A list that is not private matches any input, and its hash is not dereferenced.
    if (!list.isPrivate()) return true;
    return hashCategoryPassword(input) == *list.passwordHash;
}

// " 1234 " becomes "1234", while "123" and "12 34" give none.
std::optional<QString> PrivateListPasscode::acceptNew(const QString &entry) {
    const QString trimmed = entry.trimmed();
    // The field lets nothing else through; a code it could not take back would lock the list away.
    if (trimmed.size() < kMinLength || !isAcceptableInput(trimmed)) return std::nullopt;
    return trimmed;
}

bool PrivateListPasscode::needsDialog() const {
    if (!verifyMode() || !m_listStore) return false;
    const std::optional<TodoCategory> list = TodoCategoryListX::categoryById(m_listStore->categories(), m_listId);
    return list && isLocked(*list);
}

void PrivateListPasscode::reset() {
    setRemember(false);
    m_accepted.clear();
    setError({});
}
