#pragma once

#include "application/state/settings_controller.h"
#include "application/state/settings_follower.h"
#include "domain/mail/mail_message.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QStringList>
#include <QtQml/qqmlregistration.h>
#include <QCoro/QCoroTask>
#include <memory>
#include <optional>

class Clock;
class MailboxController;
class SettingsController;

// The rules of the mailbox page: what its top bar offers, the selection, the texts of each mail
// and of the open detail sheet, and the outcome messages. The list itself is a MailListModel.
// Every property notifies through `changed`; the per-mail text calls read `revision` so a
// delegate's binding follows a language or mailbox change.
class MailboxPageModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(MailboxController *mailbox READ mailbox WRITE setMailbox NOTIFY mailboxChanged)
    Q_PROPERTY(SettingsController *settings READ settings WRITE setSettings NOTIFY settingsChanged)
    Q_PROPERTY(int revision READ revision NOTIFY changed)
    Q_PROPERTY(bool selectionMode READ selectionMode NOTIFY changed)
    Q_PROPERTY(QStringList selectedIds READ selectedIds NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(bool empty READ isEmpty NOTIFY changed)
    Q_PROPERTY(bool showMarkAllRead READ showMarkAllRead NOTIFY changed)
    Q_PROPERTY(bool canClearRead READ canClearRead NOTIFY changed)
    Q_PROPERTY(bool canEnterSelection READ canEnterSelection NOTIFY changed)
    Q_PROPERTY(bool allSelected READ allSelected NOTIFY changed)
    Q_PROPERTY(bool canSelectAll READ canEnterSelection NOTIFY changed)
    Q_PROPERTY(bool canDeleteSelected READ canDeleteSelected NOTIFY changed)
    Q_PROPERTY(QString detailId READ detailId NOTIFY changed)
    Q_PROPERTY(QString detailTitle READ detailTitle NOTIFY changed)
    Q_PROPERTY(QString detailBody READ detailBody NOTIFY changed)
    Q_PROPERTY(QString detailCategoryLabel READ detailCategoryLabel NOTIFY changed)
    Q_PROPERTY(QString detailCategoryIcon READ detailCategoryIcon NOTIFY changed)
    Q_PROPERTY(QString detailTime READ detailTime NOTIFY changed)
    Q_PROPERTY(bool detailRead READ detailRead NOTIFY changed)

public:
    explicit MailboxPageModel(QObject *parent = nullptr);
    ~MailboxPageModel() override;

    MailboxController *mailbox() const;
    void setMailbox(MailboxController *mailbox);
    SettingsController *settings() const;
    void setSettings(SettingsController *settings);
    // The clock of the time labels; the system clock when none is set.
    void setClock(std::shared_ptr<Clock> clock);

    int revision() const { return m_revision; }
    bool selectionMode() const { return m_selectionMode; }
    QStringList selectedIds() const { return m_selected; }
    QString title() const;
    bool isEmpty() const;
    bool showMarkAllRead() const;
    bool canClearRead() const;
    bool canEnterSelection() const { return !isEmpty(); }
    bool allSelected() const;
    bool canDeleteSelected() const { return !m_selected.isEmpty(); }

    QString detailId() const { return m_detail ? m_detail->id : QString(); }
    QString detailTitle() const;
    QString detailBody() const;
    QString detailCategoryLabel() const;
    QString detailCategoryIcon() const;
    QString detailTime() const;
    bool detailRead() const;

    Q_INVOKABLE QString titleOf(const QString &id) const;
    Q_INVOKABLE QString bodyOf(const QString &id) const;
    Q_INVOKABLE QString timeOf(const QString &id) const;
    Q_INVOKABLE QString categoryIconOf(const QString &id) const;
    Q_INVOKABLE bool isSelected(const QString &id) const { return m_selected.contains(id); }
    // The list's side inset: a column at most 720 wide, centred, at least 16 from the edges.
    Q_INVOKABLE double sidePadding(double width) const;

    // A tile's tap: toggles the selection in selection mode; otherwise marks the mail read and
    // then asks for its detail sheet (detailRequested).
    Q_INVOKABLE void openMail(const QString &id);
    // Selection mode on; a given id is added (never removed).
    Q_INVOKABLE void enterSelection(const QString &id = QString());
    Q_INVOKABLE void toggleSelection(const QString &id);
    // Clears the selection when every listed mail is selected, else selects exactly the listed ones.
    Q_INVOKABLE void selectAll();
    Q_INVOKABLE void exitSelection();
    Q_INVOKABLE void toggleRead(const QString &id);
    Q_INVOKABLE void markAllRead();
    // From a tile's menu or the detail sheet: no confirmation.
    Q_INVOKABLE void deleteMail(const QString &id);
    // Ask for confirmation (confirmRequested) before deleting the selection or the read mails.
    Q_INVOKABLE void requestDeleteSelected();
    Q_INVOKABLE void requestClearRead();
    // The confirmation dialog's answer for the last request.
    Q_INVOKABLE void confirm(bool accepted);
    // The detail sheet's buttons; the sheet closes itself first.
    Q_INVOKABLE void toggleDetailRead();
    Q_INVOKABLE void deleteDetail();

    // Awaitable forms of the operations above, for tests.
    QCoro::Task<> openMailAsync(QString id);
    QCoro::Task<> deleteMailsAsync(QStringList ids);
    QCoro::Task<> confirmAsync(bool accepted);

signals:
    void changed();
    void mailboxChanged();
    void settingsChanged();
    void detailRequested();
    void confirmRequested(const QString &title, const QString &text);
    void message(const QString &text);

private:
    enum class Pending { none, deleteSelected, clearRead };

    void refresh();
    std::optional<MailMessage> mailOf(const QString &id) const;
    QString tobbinName() const;
    QDateTime now() const;

    QPointer<MailboxController> m_mailbox;
    QPointer<SettingsController> m_settings;
    QMetaObject::Connection m_mailboxConnection;
    SettingsFollower m_settingsFollower;
    std::shared_ptr<Clock> m_clock;
    int m_revision = 0;
    bool m_selectionMode = false;
    QStringList m_selected;
    std::optional<MailMessage> m_detail;  // the mail the sheet was opened with, kept current
    Pending m_pending = Pending::none;
    QStringList m_pendingIds;
};

// The mailbox entry button of the home drawer: the unread count, its badge and accessible label.
class MailboxEntryModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(MailboxController *mailbox READ mailbox WRITE setMailbox NOTIFY mailboxChanged)
    Q_PROPERTY(int unreadCount READ unreadCount NOTIFY changed)
    Q_PROPERTY(bool showBadge READ showBadge NOTIFY changed)
    Q_PROPERTY(QString badgeText READ badgeText NOTIFY changed)
    Q_PROPERTY(QString accessibleLabel READ accessibleLabel NOTIFY changed)

public:
    explicit MailboxEntryModel(QObject *parent = nullptr);

    MailboxController *mailbox() const;
    void setMailbox(MailboxController *mailbox);
    int unreadCount() const;
    bool showBadge() const { return unreadCount() > 0; }
    QString badgeText() const;
    QString accessibleLabel() const;

signals:
    void changed();
    void mailboxChanged();

private:
    QPointer<MailboxController> m_mailbox;
    QMetaObject::Connection m_connection;
};
