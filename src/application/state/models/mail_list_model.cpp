/*
 * Turns a mailbox's messages into rows for QML. Setting a mailbox, and each changed() from it,
 * runs refresh(), which diffs the full message list into m_rows by mail id. data() then answers
 * from m_rows alone and converts each field to a type QML can read.
 */
#include "application/state/models/mail_list_model.h"

#include "application/state/mailbox_controller.h"

#include <QtCore/QVariantMap>

namespace {
QString mailIdOf(const MailMessage &mail) { return mail.id; }
}  // namespace

MailListModel::MailListModel(QObject *parent) : ListModelBase(parent) {}

void MailListModel::setMailbox(MailboxController *mailbox) {
    if (!follow(m_mailbox, mailbox, m_connection, [this] { refresh(); })) return;
    refresh();
    emit mailboxChanged();
}

void MailListModel::refresh() {
    // With rows b, a and messages c, b, a the diff makes one insertion at row 0 and leaves the
    // other two in place. A null mailbox gives an empty list, which removes every row.
    applyRows(m_rows, m_mailbox ? m_mailbox->messages() : QList<MailMessage>(), mailIdOf, std::equal_to<MailMessage>());
}

int MailListModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant MailListModel::data(const QModelIndex &index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
    const MailMessage &mail = m_rows.at(index.row());
    switch (role) {
    case Id: return mail.id;
    case Category: return mailCategoryName(mail.category);
    case CreatedAt: return mail.createdAt.toLocal().toQDateTime();
    case Template: return mail.mailTemplate ? systemMailTemplateName(*mail.mailTemplate) : QString();
    case Params: {
        QVariantMap params;
        // QML sees a QVariantMap as an object, so a delegate can look up a parameter by its key.
        for (auto it = mail.params.cbegin(); it != mail.params.cend(); ++it) params.insert(it.key(), it.value());
        return params;
    }
    case Account: return mail.params.value(QStringLiteral("account"));
    // A mail without a title gives the binding an empty string, not an undefined value.
    case Title: return mail.title.value_or(QString());
    case Body: return mail.body.value_or(QString());
    case Read: return mail.isRead();
    default: return {};
    }
}

QHash<int, QByteArray> MailListModel::roleNames() const {
    return {{Id, "id"},         {Category, "category"}, {CreatedAt, "createdAt"}, {Template, "template"},
            {Params, "params"}, {Account, "account"},   {Title, "title"},         {Body, "body"},
            {Read, "read"}};
}
