#include "features/todos/library/todo_library_page_model.h"

#include "application/state/todo_user_template_controller.h"
#include "data/local/preference_store.h"
#include "data/local/todo_library_preference_store.h"
#include "data/remote/todo_library_remote_store.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_state.h"

#include <QtCore/QLocale>
#include <exception>

namespace {
using l10n::texts;

// Each page copies this pointer in its constructor, so setting another default affects pages made
// afterwards, not existing ones.
std::shared_ptr<PreferenceStore> &defaultPreferences() {
    static std::shared_ptr<PreferenceStore> store;
    return store;
}

// "Subtasks 0/3": nothing made from a template or a library item is done yet.
QString subtaskCount(qsizetype count) {
    return texts().text(QStringLiteral("todoLibrarySubtasks"), {{QStringLiteral("n"), QString::number(count)}});
}

QString joinParts(const QStringList &parts) { return parts.join(QStringLiteral(" · ")); }
}  // namespace

void TodoLibraryRowModel::setRows(const QList<Row> &rows) {
    applyRows(
        m_rows, rows, [](const Row &r) { return r.key; }, [](const Row &a, const Row &b) { return a == b; });
}

int TodoLibraryRowModel::rowCount(const QModelIndex &parent) const {
    // The list is flat: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant TodoLibraryRowModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= m_rows.size()) return {};
    const Row &row = m_rows.at(index.row());
    switch (role) {
    case Key: return row.key;
    case Title: return row.title;
    case Subtitle: return row.subtitle;
    default: return {};
    }
}

QHash<int, QByteArray> TodoLibraryRowModel::roleNames() const {
    return {{Key, "rowKey"}, {Title, "title"}, {Subtitle, "subtitle"}};
}

TodoLibraryPageModel::TodoLibraryPageModel(QObject *parent)
    : QObject(parent),
      m_preferences(defaultPreferences()),
      m_professionRows(std::make_unique<TodoLibraryRowModel>()),
      m_itemRows(std::make_unique<TodoLibraryRowModel>()),
      m_templateRows(std::make_unique<TodoLibraryRowModel>()) {
    connect(LocalizationState::instance(), &LocalizationState::localeNameChanged, this,
            &TodoLibraryPageModel::onLanguageChanged);
}

TodoLibraryPageModel::~TodoLibraryPageModel() = default;

TodoUserTemplateController *TodoLibraryPageModel::templates() const { return m_templates; }

void TodoLibraryPageModel::setDefaultPreferences(std::shared_ptr<PreferenceStore> preferences) {
    defaultPreferences() = std::move(preferences);
}

void TodoLibraryPageModel::setPreferences(std::shared_ptr<PreferenceStore> preferences) {
    m_preferences = std::move(preferences);
}

void TodoLibraryPageModel::setRemoteStore(std::shared_ptr<TodoLibraryRemoteStore> store) { m_store = std::move(store); }

void TodoLibraryPageModel::setTemplates(TodoUserTemplateController *templates) {
    if (m_templates == templates) return;
    // Without this, the previous controller would go on refreshing the rows of a page that no
    // longer uses it.
    disconnect(m_templatesConnection);
    m_templates = templates;
    if (templates) {
        m_templatesConnection =
            connect(templates, &TodoUserTemplateController::changed, this, &TodoLibraryPageModel::refreshTemplateRows);
    }
    emit templatesChanged();
    refreshTemplateRows();
}

void TodoLibraryPageModel::start() {
    if (m_started) return;
    m_started = true;
    // The tab is chosen once, from what the controller holds as the page opens.
    const bool manyTemplates = m_templates && m_templates->isLoaded() && m_templates->count() > 3;
    // Tab 0 needs more than three templates already loaded: four give tab 0, while three, or a
    // controller still loading, give tab 1.
    m_initialTab = manyTemplates ? 0 : 1;
    emit initialTabChanged();
    if (m_templates && !m_templates->isLoaded()) {
        auto work = m_templates->load();
        Q_UNUSED(work);
    }
    // This comes after m_started is set, since onLanguageChanged returns early until then. The
    // language code is still empty at this point, so a first code differs from it and starts the
    // library load.
    onLanguageChanged();
}

void TodoLibraryPageModel::onLanguageChanged() {
    if (!m_started) return;
    const QString code = TodoLibraryRemoteStore::languageCodeFor(QLocale(texts().localeName()));
    // Different locales can map to the same library language; then the document is kept and just
    // the translated row texts are rebuilt.
    if (code == m_languageCode) {
        // The item subtitles carry translated words.
        refreshLibraryRows();
        refreshTemplateRows();
        return;
    }
    m_languageCode = code;
    refreshTemplateRows();
    // The coroutine starts running at the call, and dropping the task leaves it to finish by
    // itself; load guards against the page being gone by then.
    auto work = load();
    Q_UNUSED(work);
}

void TodoLibraryPageModel::retry() {
    auto work = load();
    Q_UNUSED(work);
}

QCoro::Task<> TodoLibraryPageModel::load() {
    // No language has been chosen before start, so a retry that early does nothing.
    if (m_languageCode.isEmpty()) co_return;
    if (!m_store) m_store = std::make_shared<TodoLibraryRemoteStore>();
    const QString code = m_languageCode;
    // Only the newest load shows: an older one (another language, or before a Retry) is dropped.
    const int generation = ++m_loadGeneration;
    // Clearing both before the first suspension puts libraryState back to "loading" and empties
    // the rows while the fetch runs.
    m_error.reset();
    m_document.reset();
    refreshLibraryRows();
    emit libraryChanged();

    const std::optional<QString> lastProfession = TodoLibraryPreferenceStore(m_preferences).loadLastProfessionId();
    // The local copy keeps the store alive across the await, even if setRemoteStore replaces it or
    // the page is destroyed meanwhile.
    const std::shared_ptr<TodoLibraryRemoteStore> store = m_store;
    QPointer<TodoLibraryPageModel> self(this);
    std::optional<TodoLibraryDocument> document;
    try {
        auto work = store->load(code);
        document = co_await work;
    } catch (const std::exception &) {
        // Only an unreadable shipped copy gets here; the page offers Retry.
    }
    // The pointer is tested first because reading m_loadGeneration on a destroyed page would be
    // invalid. If load 1 is still waiting when load 2 starts, load 1 resumes with 1 against 2 and
    // leaves, whether it succeeded or failed.
    if (!self || generation != m_loadGeneration) co_return;
    if (document) {
        document->professions = todo_library::pinTodoLibraryProfessionFirst(std::move(document->professions),
                                                                            lastProfession.value_or(QString()));
        m_document = std::move(document);
        // Selection returns to the first shown profession, as an index from the previous document
        // means nothing in this one.
        m_selected = 0;
    } else {
        m_error = texts().text(QStringLiteral("todoLibraryLoadFailed"));
    }
    refreshLibraryRows();
    emit libraryChanged();
}

// An error takes precedence; with neither error nor document the state is "loading", which also
// holds before start.
QString TodoLibraryPageModel::libraryState() const {
    if (m_error) return QStringLiteral("failed");
    return m_document ? QStringLiteral("loaded") : QStringLiteral("loading");
}

void TodoLibraryPageModel::setSelectedProfession(int index) {
    const int count = static_cast<int>(shownProfessions().size());
    // With three professions shown, 7 becomes 2 and -1 becomes 0. The empty case is handled apart
    // because clamp needs a lower bound no greater than the upper.
    const int clamped = count == 0 ? 0 : std::clamp(index, 0, count - 1);
    if (clamped == m_selected) return;
    m_selected = clamped;
    refreshLibraryRows();
    emit libraryChanged();
}

// Professions without a name or without items are left out. m_selected indexes this filtered list,
// not the document's own, so code that uses it must go through here.
QList<TodoLibraryProfession> TodoLibraryPageModel::shownProfessions() const {
    QList<TodoLibraryProfession> shown;
    if (!m_document) return shown;
    for (const TodoLibraryProfession &p : m_document->professions) {
        if (!p.name.isEmpty() && !p.items.isEmpty()) shown.append(p);
    }
    return shown;
}

QList<TodoLibraryItem> TodoLibraryPageModel::shownItems() const {
    const QList<TodoLibraryProfession> shown = shownProfessions();
    QList<TodoLibraryItem> items;
    // This also covers an empty list, where m_selected is 0.
    if (m_selected >= shown.size()) return items;
    for (const TodoLibraryItem &item : shown.at(m_selected).items) {
        if (!item.title.isEmpty()) items.append(item);
    }
    return items;
}

void TodoLibraryPageModel::refreshLibraryRows() {
    const QList<TodoLibraryProfession> shown = shownProfessions();
    // The selection is brought into range before shownItems reads it, since the list may have
    // become shorter.
    m_selected = shown.isEmpty() ? 0 : std::clamp(m_selected, 0, static_cast<int>(shown.size()) - 1);
    QList<TodoLibraryRowModel::Row> rail;
    for (qsizetype i = 0; i < shown.size(); ++i) rail.append({QString::number(i), shown.at(i).name, {}});
    m_professionRows->setRows(rail);

    QList<TodoLibraryRowModel::Row> cards;
    const QList<TodoLibraryItem> items = shownItems();
    // The key is the position among the titled items, the same numbering addLibraryItem expects.
    for (qsizetype i = 0; i < items.size(); ++i) {
        const TodoLibraryItem &item = items.at(i);
        QStringList parts = item.tags();
        if (!item.subtaskTitles.isEmpty()) parts.append(subtaskCount(item.subtaskTitles.size()));
        cards.append({QString::number(i), item.title, joinParts(parts)});
    }
    m_itemRows->setRows(cards);
}

bool TodoLibraryPageModel::templatesLoaded() const { return m_templates && m_templates->isLoaded(); }

void TodoLibraryPageModel::refreshTemplateRows() {
    QList<TodoLibraryRowModel::Row> rows;
    if (m_templates) {
        for (const TodoUserTemplate &t : m_templates->templates()) {
            rows.append({t.id, t.title, t.subtaskTitles.isEmpty() ? QString() : subtaskCount(t.subtaskTitles.size())});
        }
    }
    m_templateRows->setRows(rows);
    emit templateRowsChanged();
}

void TodoLibraryPageModel::addLibraryItem(int index) {
    const QList<TodoLibraryProfession> shown = shownProfessions();
    const QList<TodoLibraryItem> items = shownItems();
    if (m_selected >= shown.size() || index < 0 || index >= items.size()) return;
    const TodoLibraryProfession &profession = shown.at(m_selected);
    const TodoLibraryItem &item = items.at(index);
    const int ticket = ++m_lastTicket;
    // The ticket is recorded before the signal goes out, so a handler that calls finishLibraryAdd
    // directly from within it finds the entry.
    m_pendingAdds.insert(ticket, profession.id);
    emit libraryItemAddRequested(ticket,
                                 {{QStringLiteral("id"), profession.id},
                                  {QStringLiteral("name"), profession.name},
                                  {QStringLiteral("iconId"), profession.iconId}},
                                 {{QStringLiteral("title"), item.title},
                                  {QStringLiteral("note"), item.note},
                                  {QStringLiteral("tags"), item.tagsIn(profession.name)},
                                  {QStringLiteral("subtaskTitles"), item.subtaskTitles}});
}

// Unknown or already finished tickets are ignored. The profession stored is the one the ticket was
// issued for, even if another has been selected since, and a failed add uses up the ticket without
// saving anything.
void TodoLibraryPageModel::finishLibraryAdd(int ticket, bool added) {
    const auto pending = m_pendingAdds.constFind(ticket);
    if (pending == m_pendingAdds.cend()) return;
    // Copied first, because erasing invalidates the iterator.
    const QString professionId = *pending;
    m_pendingAdds.erase(pending);
    if (added) TodoLibraryPreferenceStore(m_preferences).saveLastProfessionId(professionId);
}

// An id that no template carries emits nothing. The creation time travels as ISO text, which
// templateFromMap parses back.
void TodoLibraryPageModel::addTemplate(const QString &id) {
    if (!m_templates) return;
    for (const TodoUserTemplate &t : m_templates->templates()) {
        if (t.id != id) continue;
        emit templateAddRequested({{QStringLiteral("id"), t.id},
                                   {QStringLiteral("title"), t.title},
                                   {QStringLiteral("subtaskTitles"), t.subtaskTitles},
                                   {QStringLiteral("createdAt"), t.createdAt.toIsoString()}});
        return;
    }
}

// The rows are not touched here; they are rebuilt when the controller emits changed.
void TodoLibraryPageModel::deleteTemplate(const QString &id) {
    if (!m_templates) return;
    auto work = m_templates->remove(id);
    Q_UNUSED(work);
}

// Reads the first map of libraryItemAddRequested back into a profession; absent keys become empty
// strings, and its items stay empty.
TodoLibraryProfession TodoLibraryPageModel::professionFromMap(const QVariantMap &map) {
    TodoLibraryProfession profession;
    profession.id = map.value(QStringLiteral("id")).toString();
    profession.name = map.value(QStringLiteral("name")).toString();
    profession.iconId = map.value(QStringLiteral("iconId")).toString();
    return profession;
}

// The map's tags entry is not carried into the item.
TodoLibraryItem TodoLibraryPageModel::itemFromMap(const QVariantMap &map) {
    TodoLibraryItem item;
    item.title = map.value(QStringLiteral("title")).toString();
    item.note = map.value(QStringLiteral("note")).toString();
    item.subtaskTitles = map.value(QStringLiteral("subtaskTitles")).toStringList();
    return item;
}

TodoUserTemplate TodoLibraryPageModel::templateFromMap(const QVariantMap &map) {
    TodoUserTemplate t;
    t.id = map.value(QStringLiteral("id")).toString();
    t.title = map.value(QStringLiteral("title")).toString();
    t.subtaskTitles = map.value(QStringLiteral("subtaskTitles")).toStringList();
    // A missing or unparsable time becomes a default Instant, so the template is still returned.
    t.createdAt = Instant::tryParse(map.value(QStringLiteral("createdAt")).toString()).value_or(Instant());
    return t;
}
