#include "features/settings/todo_archive_sheet_view_model.h"

#include "application/state/cold_archive_controller.h"
#include "application/state/lists_controller.h"
#include "application/state/settings_controller.h"
#include "core/clock.h"
#include "l10n/app_localizations.h"
#include "l10n/date_texts.h"
#include "l10n/localization_state.h"

namespace {
using l10n::texts;
}  // namespace

// ---- ArchiveSheetRowsModel -----------------------------------------------------------------------------------

void ArchiveSheetRowsModel::setLists(const QList<TodoCategory> &lists) {
    // Keyed by id, so order plays no part in the comparison: reordering or recolouring lists
    // repaints nothing, while renaming one from "Work" to "Jobs" does. A repeated id keeps its
    // last name.
    QHash<QString, QString> names;
    for (const TodoCategory &c : lists) names.insert(c.id, c.name);
    if (names == m_listNames) return;  // most list edits leave the names alone
    m_listNames = std::move(names);
    // An empty model has no last row to point at, so it emits nothing. ArchivedTextRole is left
    // out because it does not depend on list names.
    if (rowCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, 0), {ListNameRole, AccessibleLabelRole});
}

QVariant ArchiveSheetRowsModel::data(const QModelIndex &index, int role) const {
    // Roles below ListNameRole belong to the source model and pass straight through.
    if (role < ListNameRole) return QIdentityProxyModel::data(index, role);
    const QString categoryId = QIdentityProxyModel::data(index, TodoRoles::CategoryId).toString();
    const AppLocalizations &t = texts();
    const auto named = m_listNames.constFind(categoryId);
    // A list that is gone, or lists that are not set yet, gets a localized fallback name.
    const QString listName =
        named != m_listNames.cend() ? *named : TodoCategoryListX::missingListName(categoryId, t);
    const QDateTime at = QIdentityProxyModel::data(index, TodoRoles::ArchivedAt).toDateTime();
    const QString time = date_texts::dayAndTime(Instant::fromQDateTime(at), Clock::system()->now(), t.isChinese());
    switch (role) {
    case ListNameRole: return listName;
    case ArchivedTextRole: return t.text(QStringLiteral("archiveSheetArchivedAt"), {{QStringLiteral("time"), time}});
    case AccessibleLabelRole:
        return t.text(QStringLiteral("archiveSheetRowLabel"),
                      {{QStringLiteral("title"), QIdentityProxyModel::data(index, TodoRoles::Title).toString()},
                       {QStringLiteral("list"), listName},
                       {QStringLiteral("time"), time}});
    default: return {};
    }
}

QHash<int, QByteArray> ArchiveSheetRowsModel::roleNames() const {
    QHash<int, QByteArray> names = QIdentityProxyModel::roleNames();
    names.insert(ListNameRole, "listName");
    names.insert(ArchivedTextRole, "archivedText");
    names.insert(AccessibleLabelRole, "accessibleLabel");
    return names;
}

// ---- TodoArchiveSheetViewModel -------------------------------------------------------------------------------

TodoArchiveSheetViewModel::TodoArchiveSheetViewModel(QObject *parent) : QObject(parent) {
    // m_source is declared before m_rows, so the proxy is destroyed before its source.
    m_rows.setSourceModel(&m_source);
    connect(&m_source, &ListModelBase::countChanged, this, &TodoArchiveSheetViewModel::countChanged);
    connect(LocalizationState::instance(), &LocalizationState::localeNameChanged, this, [this] {
        // The texts are composed when read, so a language change only has to make the bindings
        // read again. dataChanged without a role list covers every role.
        emit countChanged();
        if (m_rows.rowCount() > 0) emit m_rows.dataChanged(m_rows.index(0, 0), m_rows.index(m_rows.rowCount() - 1, 0));
    });
}

void TodoArchiveSheetViewModel::setArchive(ColdArchiveController *archive) {
    if (archive == m_source.archive()) return;
    disconnect(m_fullConnection);
    m_source.setArchive(archive);
    if (archive)
        m_fullConnection = connect(archive, &ColdArchiveController::fullChanged, this,
                                   &TodoArchiveSheetViewModel::countChanged);
    emit inputsChanged();
    emit countChanged();
}

void TodoArchiveSheetViewModel::setLists(ListsController *lists) {
    if (lists == m_listStore) return;
    m_listsFollower.stop();
    m_listStore = lists;
    m_rows.setLists(lists ? lists->categories() : QList<TodoCategory>());
    if (lists) {
        m_listsFollower.follow(lists, {&ListsController::categoriesChanged}, this, [this] {
            // The QPointer clears itself when the controller is destroyed, hence the check inside
            // the callback.
            if (m_listStore) m_rows.setLists(m_listStore->categories());
        });
    }
    emit inputsChanged();
}

void TodoArchiveSheetViewModel::setSettings(SettingsController *settings) {
    if (settings == m_settings) return;
    m_settingsFollower.stop();
    m_settings = settings;
    if (settings) {
        // The setting affects fullNote alone, and countChanged is the signal that makes it read
        // again.
        m_settingsFollower.follow(settings, {&SettingsController::autoColdArchiveEnabledChanged}, this,
                                  [this] { emit countChanged(); });
    }
    emit inputsChanged();
}

QString TodoArchiveSheetViewModel::countText() const {
    return texts().text(QStringLiteral("archiveSheetCount"), {{QStringLiteral("count"), QString::number(count())}});
}

QString TodoArchiveSheetViewModel::fullNote() const {
    const ColdArchiveController *archive = m_source.archive();
    // All conditions must hold: a full archive with auto-archiving off gives an empty note.
    if (!archive || !archive->isFull() || !m_settings || !m_settings->autoColdArchiveEnabled()) return {};
    return texts().text(QStringLiteral("archiveSheetFullNote"),
                        {{QStringLiteral("capacity"), QString::number(ColdArchiveController::kCapacity)}});
}
