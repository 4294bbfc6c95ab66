#pragma once

#include "application/state/mailbox_controller.h"
#include "application/state/models/list_model_base.h"
#include "domain/mail/mail_message.h"

#include <QtCore/QPointer>
#include <QtQml/qqmlregistration.h>

// The current owner's mails, newest first, as the mailbox page lists them. The screen makes the
// texts from the template and its parameters.
class MailListModel : public ListModelBase {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(MailboxController *mailbox READ mailbox WRITE setMailbox NOTIFY mailboxChanged)

public:
    enum Role {
        Id = Qt::UserRole + 1,
        Category,  // "system", "tobbin", "account"
        CreatedAt,
        Template,  // empty for a mail without one
        Params,    // map of text to text
        Account,   // the "account" parameter, empty when absent
        Title,
        Body,
        Read,
    };

    explicit MailListModel(QObject *parent = nullptr);

    MailboxController *mailbox() const { return m_mailbox; }
    void setMailbox(MailboxController *mailbox);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void mailboxChanged();

private:
    void refresh();

    QPointer<MailboxController> m_mailbox;
    QMetaObject::Connection m_connection;
    QList<MailMessage> m_rows;
};
