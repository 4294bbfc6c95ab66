/*
 * Holds the state behind the mailbox page and its entry button, and passes the user's actions on
 * to the mailbox controller. Texts are computed when read, so the page model answers a change of
 * mailbox, settings, clock, language or selection with refresh, which raises the revision and
 * emits `changed`. Marking and deleting are awaited coroutines, and the model may be destroyed
 * while one is suspended. Bulk deletions take two steps: a request stores what is pending and
 * asks, then confirm carries it out or drops it.
 */
#include "features/mail/mailbox_page_model.h"

#include "application/state/mailbox_controller.h"
#include "application/state/settings_controller.h"
#include "core/clock.h"
#include "core/layout_breakpoints.h"
#include "features/mail/mail_copy.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_state.h"

namespace {
using l10n::texts;
QString withCount(const QString &key, qsizetype n) {
    return texts().text(key, {{QStringLiteral("n"), QString::number(n)}});
}
}  // namespace

MailboxPageModel::MailboxPageModel(QObject *parent) : QObject(parent), m_clock(Clock::system()) {
    // The texts depend on the language but aren't cached, so a refresh is enough to have them read
    // again.
    connect(LocalizationState::instance(), &LocalizationState::localeNameChanged, this, &MailboxPageModel::refresh);
}

MailboxPageModel::~MailboxPageModel() = default;

MailboxController *MailboxPageModel::mailbox() const { return m_mailbox; }
SettingsController *MailboxPageModel::settings() const { return m_settings; }

void MailboxPageModel::setMailbox(MailboxController *mailbox) {
    if (m_mailbox == mailbox) return;
    // The old connection is cut before the pointer changes; otherwise the former mailbox would go
    // on refreshing this model.
    disconnect(m_mailboxConnection);
    m_mailbox = mailbox;
    if (mailbox) m_mailboxConnection = connect(mailbox, &MailboxController::changed, this, &MailboxPageModel::refresh);
    emit mailboxChanged();
    refresh();
}

void MailboxPageModel::setSettings(SettingsController *settings) {
    if (m_settings == settings) return;
    m_settingsFollower.stop();
    m_settings = settings;
    // These two settings are followed because the supervisor's name and the language enter the
    // texts.
    m_settingsFollower.follow(settings, {&SettingsController::tobbinNameChanged, &SettingsController::languageChanged},
                              this, &MailboxPageModel::refresh);
    emit settingsChanged();
    refresh();
}

void MailboxPageModel::setClock(std::shared_ptr<Clock> clock) {
    m_clock = clock ? std::move(clock) : Clock::system();
    // The time labels are relative to the clock's present, so they have to be read again.
    refresh();
}

void MailboxPageModel::refresh() {
    // The sheet shows the current form of its mail, or the one it was opened with once it is gone.
    if (m_detail && m_mailbox) {
        if (auto current = m_mailbox->data().byId(m_detail->id)) m_detail = *current;
    }
    // The revision rises before the signal, so a binding that re-evaluates on `changed` already
    // reads the new number.
    ++m_revision;
    emit changed();
}

std::optional<MailMessage> MailboxPageModel::mailOf(const QString &id) const {
    if (!m_mailbox) return std::nullopt;
    return m_mailbox->data().byId(id);
}

QString MailboxPageModel::tobbinName() const {
    return m_settings ? tobbinNameOf(texts(), *m_settings) : texts().tobbinDefaultName();
}

// Converted to local time because mailTimeLabel reads the creation time in the zone of `now` and
// compares calendar dates.
QDateTime MailboxPageModel::now() const { return m_clock->nowUtc().toLocal().toQDateTime(); }

QString MailboxPageModel::title() const {
    if (m_selectionMode) return withCount(QStringLiteral("mailboxSelectedTitle"), m_selected.size());
    return texts().text(QStringLiteral("mailboxTitle"));
}

bool MailboxPageModel::isEmpty() const { return !m_mailbox || m_mailbox->data().isEmpty(); }

bool MailboxPageModel::showMarkAllRead() const { return m_mailbox && m_mailbox->unreadCount() > 0; }

bool MailboxPageModel::canClearRead() const {
    if (!m_mailbox) return false;
    const auto &all = m_mailbox->data().messages();
    return std::any_of(all.cbegin(), all.cend(), [](const MailMessage &m) { return m.isRead(); });
}

bool MailboxPageModel::allSelected() const {
    // std::all_of is true for an empty range, so an empty mailbox must be ruled out first. The
    // test also covers a missing mailbox, which makes the dereference below valid.
    if (isEmpty()) return false;
    const auto &all = m_mailbox->data().messages();
    return std::all_of(all.cbegin(), all.cend(), [this](const MailMessage &m) { return m_selected.contains(m.id); });
}

QString MailboxPageModel::detailTitle() const {
    return m_detail ? mail_copy::mailTitle(texts(), *m_detail) : QString();
}
QString MailboxPageModel::detailBody() const { return m_detail ? mail_copy::mailBody(texts(), *m_detail) : QString(); }
QString MailboxPageModel::detailCategoryLabel() const {
    return m_detail ? mail_copy::mailCategoryLabel(texts(), m_detail->category, tobbinName()) : QString();
}
QString MailboxPageModel::detailCategoryIcon() const {
    return m_detail ? mail_copy::mailCategoryIcon(m_detail->category) : QString();
}
QString MailboxPageModel::detailTime() const {
    return m_detail ? mail_copy::mailTimeLabel(texts(), m_detail->createdAt.toQDateTime(), now()) : QString();
}
bool MailboxPageModel::detailRead() const { return m_detail && m_detail->isRead(); }

QString MailboxPageModel::titleOf(const QString &id) const {
    const auto mail = mailOf(id);
    return mail ? mail_copy::mailTitle(texts(), *mail) : QString();
}
QString MailboxPageModel::bodyOf(const QString &id) const {
    const auto mail = mailOf(id);
    return mail ? mail_copy::mailBody(texts(), *mail) : QString();
}
QString MailboxPageModel::timeOf(const QString &id) const {
    const auto mail = mailOf(id);
    return mail ? mail_copy::mailTimeLabel(texts(), mail->createdAt.toQDateTime(), now()) : QString();
}
QString MailboxPageModel::categoryIconOf(const QString &id) const {
    const auto mail = mailOf(id);
    // An unknown id gets the system icon, whereas the text calls above return an empty text.
    return mail_copy::mailCategoryIcon(mail ? mail->category : MailCategory::system);
}

double MailboxPageModel::sidePadding(double width) const {
    return layout_breakpoints::widePageContentPadding(width).left();
}

void MailboxPageModel::openMail(const QString &id) { openMailAsync(id); }

// The id is taken by value because the coroutine uses it again after the await, when a caller's
// reference may have expired.
QCoro::Task<> MailboxPageModel::openMailAsync(QString id) {
    if (m_selectionMode) {
        toggleSelection(id);
        co_return;
    }
    if (!m_mailbox) co_return;
    // A copy taken before the await lets the sheet open even if the mail leaves the mailbox in the
    // meantime.
    const auto opened = mailOf(id);
    QPointer<MailboxPageModel> self(this);
    auto work = m_mailbox->markRead(id);
    co_await work;
    // `self` is null if the model was destroyed during the await, so it is tested before any
    // member is touched. An id that was unknown at the start opens no sheet.
    if (!self || !opened) co_return;
    // The mailbox's present form is preferred since it reflects the marking; the earlier copy is
    // the fallback. The refresh comes before detailRequested so the detail properties are
    // announced by the time the sheet is asked for.
    m_detail = mailOf(id).value_or(*opened);
    refresh();
    emit detailRequested();
}

void MailboxPageModel::enterSelection(const QString &id) {
    m_selectionMode = true;
    // An id is held at most once, which lets toggleSelection deselect it with a single removeOne.
    if (!id.isEmpty() && !m_selected.contains(id)) m_selected.append(id);
    refresh();
}

void MailboxPageModel::toggleSelection(const QString &id) {
    // removeOne returns false when the id wasn't selected, so it serves as both the test and the
    // removal.
    if (!m_selected.removeOne(id)) m_selected.append(id);
    refresh();
}

void MailboxPageModel::selectAll() {
    if (allSelected()) {
        m_selected.clear();
    } else {
        // Starting from an empty list avoids duplicates and drops ids no longer listed: with a, b
        // and c listed and b selected, the result is a, b, c in mailbox order, and the next call
        // clears it.
        m_selected.clear();
        if (m_mailbox) {
            for (const MailMessage &mail : m_mailbox->data().messages()) m_selected.append(mail.id);
        }
    }
    refresh();
}

void MailboxPageModel::exitSelection() {
    m_selectionMode = false;
    m_selected.clear();
    refresh();
}

void MailboxPageModel::toggleRead(const QString &id) {
    const auto mail = mailOf(id);
    if (!mail || !m_mailbox) return;
    // No refresh here: the model follows the mailbox's own `changed` signal.
    m_mailbox->markRead(id, !mail->isRead());
}

void MailboxPageModel::markAllRead() {
    if (m_mailbox) m_mailbox->markAllRead();
}

void MailboxPageModel::deleteMail(const QString &id) { deleteMailsAsync({id}); }

QCoro::Task<> MailboxPageModel::deleteMailsAsync(QStringList ids) {
    if (!m_mailbox) co_return;
    QPointer<MailboxPageModel> self(this);
    auto work = m_mailbox->deleteMails(ids);
    const int removed = co_await work;
    // The message gives the number the mailbox reports as removed, not the number of ids asked
    // for; when that is zero, nothing is said.
    if (self && removed > 0) emit message(withCount(QStringLiteral("mailboxDeleted"), removed));
}

void MailboxPageModel::requestDeleteSelected() {
    if (m_selected.isEmpty()) return;
    m_pending = Pending::deleteSelected;
    // The ids are copied, so a change of selection while the question is open affects neither the
    // count shown nor the mails deleted.
    m_pendingIds = m_selected;
    emit confirmRequested(texts().text(QStringLiteral("mailboxDeleteSelectedTitle")),
                          withCount(QStringLiteral("mailboxDeleteSelectedText"), m_pendingIds.size()));
}

void MailboxPageModel::requestClearRead() {
    if (!m_mailbox) return;
    const auto &all = m_mailbox->data().messages();
    const auto read = std::count_if(all.cbegin(), all.cend(), [](const MailMessage &m) { return m.isRead(); });
    if (read == 0) return;
    m_pending = Pending::clearRead;
    // Ids left from an unanswered deletion request are dropped, and none are stored for this one:
    // the mailbox picks the read mails once confirmed, so the final count can differ from the one
    // in the question.
    m_pendingIds.clear();
    emit confirmRequested(texts().text(QStringLiteral("mailboxClearReadTitle")),
                          withCount(QStringLiteral("mailboxClearReadText"), read));
}

void MailboxPageModel::confirm(bool accepted) { confirmAsync(accepted); }

QCoro::Task<> MailboxPageModel::confirmAsync(bool accepted) {
    // The request is taken out before anything is awaited, so a second answer finds `none` and
    // does nothing. A refusal clears it as well.
    const Pending pending = std::exchange(m_pending, Pending::none);
    const QStringList ids = std::exchange(m_pendingIds, {});
    if (!accepted || !m_mailbox) co_return;
    QPointer<MailboxPageModel> self(this);
    if (pending == Pending::deleteSelected) {
        auto work = deleteMailsAsync(ids);
        co_await work;
        // Selection mode ends once the deletion has finished, even if nothing was removed; a
        // refusal leaves the selection as it was.
        if (self) exitSelection();
    } else if (pending == Pending::clearRead) {
        auto work = m_mailbox->clearRead();
        const int removed = co_await work;
        if (self && removed > 0) emit message(withCount(QStringLiteral("mailboxCleared"), removed));
    }
}

void MailboxPageModel::toggleDetailRead() {
    if (!m_detail || !m_mailbox) return;
    // m_detail isn't edited here; refresh copies the changed mail from the mailbox when that
    // signals a change.
    m_mailbox->markRead(m_detail->id, !m_detail->isRead());
}

void MailboxPageModel::deleteDetail() {
    // m_detail keeps its value after the deletion, since refresh replaces it only with a mail it
    // finds, so the detail texts remain readable.
    if (m_detail) deleteMail(m_detail->id);
}

MailboxEntryModel::MailboxEntryModel(QObject *parent) : QObject(parent) {
    // The accessible label is localized, so a change of language counts as a change even when the
    // unread count stays the same.
    connect(LocalizationState::instance(), &LocalizationState::localeNameChanged, this, &MailboxEntryModel::changed);
}

MailboxController *MailboxEntryModel::mailbox() const { return m_mailbox; }

void MailboxEntryModel::setMailbox(MailboxController *mailbox) {
    if (m_mailbox == mailbox) return;
    disconnect(m_connection);
    m_mailbox = mailbox;
    if (mailbox)
        m_connection = connect(mailbox, &MailboxController::unreadCountChanged, this, &MailboxEntryModel::changed);
    emit mailboxChanged();
    emit changed();
}

// Without a mailbox the count is zero, which hides the badge and selects the plain label.
int MailboxEntryModel::unreadCount() const { return m_mailbox ? m_mailbox->unreadCount() : 0; }
QString MailboxEntryModel::badgeText() const { return mail_copy::unreadBadgeText(unreadCount()); }
QString MailboxEntryModel::accessibleLabel() const { return mail_copy::entryAccessibleLabel(texts(), unreadCount()); }
