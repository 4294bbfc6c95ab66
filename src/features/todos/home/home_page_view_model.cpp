#include "features/todos/home/home_page_view_model.h"
#include "features/todos/home/home_stored_figures.h"

#include "application/state/todo_rows_connection.h"

#include "application/state/first_frame.h"
#include "application/state/private_list_unlocks.h"
#include "application/state/recently_updated_groups.h"
#include "application/state/todo_list_filter.h"
#include "core/app_theme.h"
#include "core/layout_breakpoints.h"
#include "core/log_categories.h"
#include "data/remote/tobbin_mutterings_remote_store.h"
#include "domain/tobbin/tobbin_execution.h"
#include "domain/tobbin/tobbin_mutterings.h"
#include "features/todos/home/home_list_drag.h"
#include "features/todos/home/home_list_model.h"
#include "features/todos/home/made_ahead.h"
#include "domain/todo/recently_updated_list_title.h"
#include "features/todos/lists/todo_list_printing.h"
#include "domain/todo/todo_list_target.h"
#include "l10n/app_localizations.h"
#include "l10n/greeting.h"
#include "l10n/localization_state.h"
#include "l10n/localized_app_error.h"

#include <QtCore/QVariantMap>
#include <algorithm>
#include <bit>

namespace {
// Not looked up in the texts, so it reads the same in any language; it stands in when phrases are
// off or there is none to show.
const QString kIdleLine = QStringLiteral("ZZZZzzzz...");

// Empty until setDefaultMutteringsStore fills it; a view model copies the pointer as it is
// constructed, and one that got none makes its own store at the first load.
std::shared_ptr<TobbinMutteringsRemoteStore> &defaultMutteringsStore() {
    static std::shared_ptr<TobbinMutteringsRemoteStore> store;
    return store;
}

HomePageViewModel::StatusCheck &defaultStatusCheck() {
    static HomePageViewModel::StatusCheck check;
    return check;
}

// A name of blanks alone counts as no name: such a list is left out of moveOptions, of both list
// counts and of the test for an empty page.
bool isNamed(const TodoCategory &list) { return !QStringView(list.name).trimmed().isEmpty(); }

QList<TodoCategory> namedLists(const ListsController *lists) {
    QList<TodoCategory> out;
    if (!lists) return out;
    for (const TodoCategory &list : lists->categories())
        if (isNamed(list)) out.append(list);
    return out;
}

// The named lists that match, counted in place: the page's bindings read these counts many times
// while it is built, and a copy of every list each time took longer than the rest of the reads.
template <typename Match>
int countNamed(const ListsController *lists, Match match) {
    if (!lists) return 0;
    const QList<TodoCategory> &all = lists->categories();
    return int(std::count_if(all.cbegin(), all.cend(), [&](const TodoCategory &l) { return isNamed(l) && match(l); }));
}

// The begin and end iterators come from two separate calls, so categories() has to hand back the
// same container both times.
bool hasNamedList(const ListsController *lists) {
    return lists && std::any_of(lists->categories().cbegin(), lists->categories().cend(), isNamed);
}
}  // namespace

// ---- figures -----------------------------------------------------------------------------------

HomeFigures HomeFigures::compute(const ChunkedTodos &todos, const QSet<QString> &namedListIds,
                                 const QSet<QString> &lockedListIds, const Instant &now,
                                 int recentlyUpdatedWindowMinutes) {
    // A throwaway tally gives a one-off count the very rules the page's followed tally uses, so
    // the two cannot drift apart.
    HomeFigureTally tally;
    tally.reset(todos, namedListIds, lockedListIds, now, recentlyUpdatedWindowMinutes);
    return tally.figures();
}

void HomeFigureTally::reset(const ChunkedTodos &todos, QSet<QString> namedListIds, QSet<QString> lockedListIds,
                            const Instant &now, int recentlyUpdatedWindowMinutes) {
    m_named = std::move(namedListIds);
    m_locked = std::move(lockedListIds);
    // Widened before multiplying: a window of 120 minutes is 7,200,000,000 microseconds, more than
    // a 32-bit int holds.
    m_windowMicros = std::int64_t(recentlyUpdatedWindowMinutes) * 60'000'000;
    m_cutoff = now.microsSinceEpoch() - m_windowMicros;
    m_today.emplace(now);
    m_repeatedIds = false;
    m_counts = {};
    m_recent.clear();
    m_recentSince.clear();
    m_running.clear();
    // Sorting these pairs by key gives m_keys and m_kept the same order, so that apply can find a
    // key by binary search and read its bits at the same index.
    struct Entry {
        std::uint64_t key;
        std::uint16_t kept;
    };
    std::vector<Entry> entries;
    entries.reserve(std::size_t(todos.size()));
    qsizetype order = 0;
    for (const Todo &t : todos) entries.push_back({keyOf(t.id), add(t.id, t, order++)});
    std::sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) { return a.key < b.key; });
    m_keys.clear();
    m_kept.clear();
    m_keys.reserve(entries.size());
    m_kept.reserve(entries.size());
    for (auto first = entries.cbegin(); first != entries.cend();) {
        const auto end = std::find_if(first, entries.cend(), [&](const Entry &e) { return e.key != first->key; });
        // One id twice, one of them counted: a change to it cannot tell which of them it was.
        const auto counted = std::find_if(first, end, [](const Entry &e) { return e.kept != 0; });
        if (counted != end) {
            if (end - first > 1) m_repeatedIds = true;
            m_keys.push_back(counted->key);
            m_kept.push_back(counted->kept);
        }
        first = end;
    }
    m_keys.shrink_to_fit();
    m_kept.shrink_to_fit();
}

// The seed is a fixed number because the keys are kept: apply has to get the same key for an id
// that reset got earlier, perhaps in a tally made on another thread.
std::uint64_t HomeFigureTally::keyOf(const QString &id) { return qHash(id, std::size_t(0x9e3779b97f4a7c15)); }

HomeFigureTally::Share HomeFigureTally::shareOf(const Todo &t) const {
    Share s;
    if (t.isDeleted()) return s;
    s.parts |= live;
    const bool done = t.status == TodoStatus::completed;
    const bool open = t.status == TodoStatus::pending || t.status == TodoStatus::inProgress;
    if (!m_locked.isEmpty() && TodoController::belongsToAnyOf(t, m_locked)) return s;
    if (open) {
        // Created or updated within the window (RecentlyUpdatedGroups::kindOf, for an open todo).
        s.recentSince = std::max(t.createdAt.microsSinceEpoch(), t.updatedAt.microsSinceEpoch());
    }
    // A status that is neither open nor completed counts as live and in nothing else.
    if (!done && !open) return s;
    const auto count = [&](std::uint16_t part, std::uint16_t donePart, bool alsoDone = false) {
        s.parts |= part;
        if (done || alsoDone) s.parts |= donePart;
    };
    if (!TodoController::belongsToAnyOf(t, m_named)) count(other, otherDone);
    if (t.isTobbinTask) {
        const TobbinExecutionStatus status = tobbinExecutionStatusFromRaw(t.tobbinExecutionStatus());
        count(tobbin, tobbinDone, status == TobbinExecutionStatus::completed);
        if (open) {
            switch (status) {
            case TobbinExecutionStatus::waiting: s.parts |= waiting; break;
            case TobbinExecutionStatus::queued: s.parts |= queued; break;
            case TobbinExecutionStatus::completed: s.parts |= review; break;
            case TobbinExecutionStatus::running: s.running = true; break;
            case TobbinExecutionStatus::failed:
            case TobbinExecutionStatus::requiresAttention: break;
            }
        }
    }
    // m_today was set at the last reset, so this holds for that day alone; advance refuses once
    // the clock has left it.
    if (t.plannedDate && m_today->contains(*t.plannedDate)) count(today, todayDone);
    if (TodoController::importanceOf(t.backgroundColorId) >= 5) count(important, importantDone);
    return s;
}

std::uint16_t HomeFigureTally::add(const QString &id, const Todo &t, qsizetype order) {
    const Share s = shareOf(t);
    for (int part = 0; part < partCount; ++part)
        if (s.parts & (1 << part)) ++m_counts[part];
    if (s.recentSince != kNotRecent && s.recentSince >= m_cutoff) {
        m_recent.insert(s.recentSince);
        m_recentSince.insert(id, s.recentSince);
    }
    if (s.running) m_running.insert(id, {t.updatedAt, t.title.trimmed(), order});
    return s.parts | (s.running ? kRunning : 0);
}

void HomeFigureTally::take(const QString &id, std::uint16_t kept) {
    for (int part = 0; part < partCount; ++part)
        if (kept & (1 << part)) --m_counts[part];
    if (const auto recent = m_recentSince.constFind(id); recent != m_recentSince.cend()) {
        // A time the window has left behind was dropped already.
        if (*recent >= m_cutoff) m_recent.erase(m_recent.find(*recent));
        m_recentSince.erase(recent);
    }
    if (kept & kRunning) m_running.remove(id);
}

void HomeFigureTally::moveCutoff(const Instant &now) {
    m_cutoff = now.microsSinceEpoch() - m_windowMicros;
    m_recent.erase(m_recent.begin(), m_recent.lower_bound(m_cutoff));
}

bool HomeFigureTally::advance(const Instant &now) {
    if (m_repeatedIds || !m_today || !m_today->contains(now) || now.microsSinceEpoch() - m_windowMicros < m_cutoff)
        return false;
    moveCutoff(now);
    return true;
}

bool HomeFigureTally::apply(const QString &id, const Todo *current, const Instant &now) {
    if (!advance(now)) return false;
    const std::uint64_t key = keyOf(id);
    const auto at = std::lower_bound(m_keys.begin(), m_keys.end(), key);
    const auto i = at - m_keys.begin();
    const bool known = at != m_keys.end() && *at == key;
    if (known) take(id, m_kept[std::size_t(i)]);
    const std::uint16_t kept = current ? add(id, *current, std::numeric_limits<qsizetype>::max()) : 0;
    if (known) {
        m_kept[std::size_t(i)] = kept;
    } else if (kept) {
        m_keys.insert(at, key);
        m_kept.insert(m_kept.begin() + i, kept);
    }
    // Of two running todos updated at the same time the one further up the list wins, and only a
    // fresh count knows the list's order.
    const Running *latest = latestRunning();
    return !latest || std::none_of(m_running.cbegin(), m_running.cend(), [latest](const Running &r) {
        return &r != latest && r.updatedAt.microsSinceEpoch() == latest->updatedAt.microsSinceEpoch();
    });
}

HomeFigures HomeFigureTally::figures() const {
    HomeFigures f;
    const auto progress = [this](Part part, Part donePart) { return TodoProgress{countOf(donePart), countOf(part)}; };
    f.tobbin = progress(tobbin, tobbinDone);
    f.today = progress(today, todayDone);
    f.important = progress(important, importantDone);
    f.other = progress(other, otherDone);
    f.recentlyUpdatedOpen = int(m_recent.size());
    f.waitingCount = countOf(waiting);
    f.queuedCount = countOf(queued);
    f.reviewCount = countOf(review);
    f.hasLiveTodo = countOf(live) > 0;
    const Running *latest = latestRunning();
    if (latest && !latest->title.isEmpty()) f.runningTitle = latest->title;
    return f;
}

// The latest update wins; of two equally late, the one further up the list.
const HomeFigureTally::Running *HomeFigureTally::latestRunning() const {
    const Running *latest = nullptr;
    for (const Running &r : m_running)
        if (!latest || latest->updatedAt.isBefore(r.updatedAt) ||
            (r.updatedAt.microsSinceEpoch() == latest->updatedAt.microsSinceEpoch() && r.order < latest->order))
            latest = &r;
    return latest;
}

HomeCountInputs HomeCountInputs::of(const ListsController *lists, const SettingsController *settings) {
    const QSet<QString> locked =
        lists ? PrivateListUnlocks::instance()->lockedListIds(lists->categories()) : QSet<QString>();
    const QList<TodoCategory> named = namedLists(lists);
    const TodoViewFilter other = todoListFilter(TodoListTarget::orphan(), named, locked);
    HomeCountInputs inputs{other.orphanOutsideCategoryIds.value_or(QSet<QString>()),
                           other.hiddenCategoryIds.value_or(QSet<QString>()),
                           settings ? settings->recentlyUpdatedWindowMinutes() : 120};
    // Previews are wanted in the grid layout alone, and there for the named lists that are not
    // collapsed; otherwise previewCount keeps its default.
    if (settings && settings->homeListsLayoutMode() == HomeListsLayoutMode::grid) {
        inputs.previewCount = HomePageViewModel::gridMetricsFor(settings->homeListsGridSize()).previewLines;
        for (const TodoCategory &list : named)
            if (!list.isCollapsed) inputs.previewListIds.insert(list.id);
    }
    return inputs;
}

// The preview count and ids are left out on purpose: they do not enter the tally, so a tally
// counted ahead stays usable when just the grid settings have changed.
bool HomeCountInputs::sameFiguresAs(const HomeCountInputs &other) const {
    return namedListIds == other.namedListIds && lockedListIds == other.lockedListIds &&
           recentlyUpdatedWindowMinutes == other.recentlyUpdatedWindowMinutes;
}

namespace {
// The inputs travel with the tally so that take can tell whether it was counted under the
// conditions that hold now.
struct HomeAheadCount {
    HomeCountInputs inputs;
    HomeFigureTally tally;
};

// Filled on the decoding thread, taken on the UI thread.
MadeAhead<HomeAheadCount> &aheadCounts() {
    static MadeAhead<HomeAheadCount> kept;
    return kept;
}
}  // namespace

std::function<void(const ChunkedTodos &)> HomeFiguresAhead::counter(HomeCountInputs inputs, Instant now) {
    return [inputs = std::move(inputs), now](const ChunkedTodos &todos) {
        if (inputs.previewCount > 0) HomePreviewsAhead::count(todos, inputs.previewListIds, inputs.previewCount);
        HomeFigureTally tally;
        tally.reset(todos, inputs.namedListIds, inputs.lockedListIds, now, inputs.recentlyUpdatedWindowMinutes);
        aheadCounts().keep(todos, HomeAheadCount{inputs, std::move(tally)});
    };
}

std::optional<HomeFigureTally> HomeFiguresAhead::take(const ChunkedTodos &todos, const HomeCountInputs &inputs,
                                                      const Instant &now) {
    std::optional<HomeAheadCount> count = aheadCounts().take(todos, [](const HomeAheadCount &) { return false; });
    if (!count || !count->inputs.sameFiguresAs(inputs) || !count->tally.advance(now)) return std::nullopt;
    return std::move(count->tally);
}

// ---- the view model --------------------------------------------------------------------------------

HomePageViewModel::HomePageViewModel(QObject *parent) : QObject(parent) {
    // Copied once: a default set later does not reach a view model that exists already.
    m_mutteringsStore = defaultMutteringsStore();
    m_statusCheck = defaultStatusCheck();
    // Remembered so that the first tick of the timer does not mistake the current period for a new
    // one.
    m_greetingPeriod = greetingRotationPeriod(m_clock->now());
    m_greetingTimer.setInterval(60'000);
    connect(&m_greetingTimer, &QTimer::timeout, this, &HomePageViewModel::checkGreetingPeriod);
    m_greetingTimer.start();
    connect(LocalizationState::instance(), &LocalizationState::localeNameChanged, this, [this] {
        // The figures are the same in any language (the language arrives after the todos at start-up,
        // where a recount would be a pass over them before the first frame): only words and phrases change.
        if (m_building) {
            // Whatever settles this mark also loads the phrases, so the new language's phrases are
            // not missed.
            m_figuresStale = true;
        } else {
            // The signal goes out whatever this call answers: the words of the titles change with
            // the language even when the phrases stay the same.
            ensureMutteringsLoaded();
            emit figuresChanged();
        }
        emit layoutChanged();
        emit greetingChanged();
        emit selectionChanged();
    });
    connect(PrivateListUnlocks::instance(), &PrivateListUnlocks::changed, this, [this] { refreshFigures(); });
    // The drawer and the left pane are sized with the font scale.
    connect(AppTheme::instance(), &AppTheme::fontChanged, this, &HomePageViewModel::layoutChanged);
}

HomePageViewModel::~HomePageViewModel() = default;

void HomePageViewModel::setSettings(SettingsController *settings) {
    if (settings == m_settings) return;
    m_settingsFollower.stop();
    m_settings = settings;
    // Of the settings only the recent window counts in a todo's share; the others (the split
    // selection not at all: opening a list changes no figure) never call for a pass over the todos.
    m_settingsFollower.follow(
        settings,
        {&SettingsController::pinnedListWidgetGuideSeenChanged, &SettingsController::homeListsLayoutModeChanged,
         &SettingsController::homeListsGridSizeChanged, &SettingsController::hideLocalOnlySyncHintChanged,
         &SettingsController::hideTobbinWorkerSetupHintChanged,
         &SettingsController::tobbinMutteringsEnabledChanged, &SettingsController::tobbinUsagePreferenceChanged,
         &SettingsController::workerSetupPromptAnsweredChanged, &SettingsController::tobbinNameChanged,
         &SettingsController::languageChanged},
        this, [this] { followInputs(Counts::unchanged); });
    // The window's length is fixed in the tally at reset, and advance moves the cutoff by that old
    // length, so a new length needs a full count.
    m_windowFollower.follow<SettingsController>(settings, {&SettingsController::recentlyUpdatedWindowMinutesChanged},
                                                this, [this] { followInputs(); });
    refreshFigures();
    emit layoutChanged();
    emit greetingChanged();
    emit settingsChanged();
}

void HomePageViewModel::setTodos(TodoController *todos) {
    if (todos == m_todos) return;
    disconnectTodoRows(m_todosConnections);
    m_todos = todos;
    if (todos) {
        const auto one = [this](const QString &id) { followTodo(id); };
        m_todosConnections = {connect(todos, &TodoController::todoInserted, this, one),
                              connect(todos, &TodoController::todoUpdated, this, one),
                              connect(todos, &TodoController::todoRemoved, this, one),
                              connect(todos, &TodoController::todosReset, this, [this] { refreshFigures(true); })};
    }
    refreshFigures();
    emit todosChanged();
}

void HomePageViewModel::setWindowWidth(double width) {
    // qFuzzyCompare is relative and does not work against 0, so both sides are shifted by 1: two
    // widths of 0 compare as 1 and 1.
    if (qFuzzyCompare(width + 1, m_windowWidth + 1)) return;
    m_windowWidth = width;
    emit layoutChanged();
    // The new width may have brought the split layout, the one in which a selection that no longer
    // resolves is let go.
    dropUnresolvableSelection();
}

void HomePageViewModel::setClock(std::shared_ptr<Clock> clock) {
    m_clock = std::move(clock);
    // Taken from the new clock at once; otherwise the next tick would see the swap as a new period
    // and throw away a shuffled greeting.
    m_greetingPeriod = greetingRotationPeriod(m_clock->now());
    refreshFigures();
    emit greetingChanged();
}

void HomePageViewModel::setMutteringsStore(std::shared_ptr<TobbinMutteringsRemoteStore> store) {
    m_mutteringsStore = std::move(store);
    // Forgetting the language makes ensureMutteringsLoaded read from the new store, even though
    // the language is the same as before.
    m_mutteringsLanguage.reset();
    if (ensureMutteringsLoaded()) emit figuresChanged();
}

void HomePageViewModel::setDefaultMutteringsStore(std::shared_ptr<TobbinMutteringsRemoteStore> store) {
    defaultMutteringsStore() = std::move(store);
}

void HomePageViewModel::setDefaultStatusCheck(StatusCheck check) { defaultStatusCheck() = std::move(check); }

const AppLocalizations &HomePageViewModel::texts() const { return LocalizationState::instance()->current(); }

// ---- layout ------------------------------------------------------------------------------------

bool HomePageViewModel::splitLayoutFor(double width) { return layout_breakpoints::useListDetailSplitLayout(width); }

// Takes 72% of the page up to a cap that grows with the text. At scale 1 a width of 400 gives 288,
// and 600 gives the cap of 320, as 432 is over it; at scale 1.5 the cap is 480 and 600 gives 432.
// A scale below 1 does not lower the cap.
double HomePageViewModel::drawerWidthFor(double width, double textScale) {
    return std::min(0.72 * width, 320.0 * std::max(1.0, textScale));
}

double HomePageViewModel::drawerWidth() const {
    return drawerWidthFor(m_windowWidth, AppTheme::instance()->fontScale());
}

// With no inset the strip is 28 wide; an inset of 44 makes it 68, so that 24 of it always lie
// beyond the inset.
double HomePageViewModel::edgeStripWidthFor(double leftInset) { return std::max(28.0, leftInset + 24); }

HomePageViewModel::GridMetrics HomePageViewModel::gridMetricsFor(HomeListsGridSize size) {
    switch (size) {
    case HomeListsGridSize::small: return {3, 78, 0};
    case HomeListsGridSize::medium: return {2, 114, 2};
    case HomeListsGridSize::large: return {2, 168, 5};
    }
    // Reached by a value outside the enum, which is then treated as medium.
    return {2, 114, 2};
}

HomePageViewModel::GridMetrics HomePageViewModel::metrics() const {
    return gridMetricsFor(m_settings ? m_settings->homeListsGridSize() : HomeListsGridSize::medium);
}

double HomePageViewModel::leftPaneWidth() const {
    return splitLayout()
               ? layout_breakpoints::listDetailLeftPaneWidth(m_windowWidth, 0, AppTheme::instance()->fontScale())
               : m_windowWidth;
}

// The split layout shows a list whatever is stored, and the stored choice is left alone, so a grid
// comes back once the page is narrow again.
HomePageViewModel::LayoutMode HomePageViewModel::layoutMode() const {
    if (splitLayout() || !m_settings) return ListLayout;
    return m_settings->homeListsLayoutMode() == HomeListsLayoutMode::grid ? GridLayout : ListLayout;
}

HomePageViewModel::GridSize HomePageViewModel::gridSize() const {
    switch (m_settings ? m_settings->homeListsGridSize() : HomeListsGridSize::medium) {
    case HomeListsGridSize::small: return SmallGrid;
    case HomeListsGridSize::medium: return MediumGrid;
    case HomeListsGridSize::large: return LargeGrid;
    }
    return MediumGrid;
}

QString HomePageViewModel::gridSizeLabelOf(GridSize size) const {
    const HomeListsGridSize stored = size == SmallGrid   ? HomeListsGridSize::small
                                     : size == LargeGrid ? HomeListsGridSize::large
                                                         : HomeListsGridSize::medium;
    // The stored size's name is part of the text key, so a renamed or added size needs a matching
    // homeGridSize_ text.
    return texts().text(QStringLiteral("homeGridSize_") + homeListsGridSizeName(stored));
}

QString HomePageViewModel::gridSizeLabel() const { return gridSizeLabelOf(gridSize()); }

// Writes to the settings and leaves the page alone: the settings' change signal comes back through
// followInputs, which emits layoutChanged. Without settings the call has no effect.
void HomePageViewModel::setLayoutMode(LayoutMode mode) {
    if (m_settings)
        m_settings->setHomeListsLayoutMode(mode == GridLayout ? HomeListsLayoutMode::grid : HomeListsLayoutMode::list);
}

void HomePageViewModel::setGridSize(GridSize size) {
    if (!m_settings) return;
    m_settings->setHomeListsGridSize(size == SmallGrid   ? HomeListsGridSize::small
                                     : size == LargeGrid ? HomeListsGridSize::large
                                                         : HomeListsGridSize::medium);
}

// ---- figures -------------------------------------------------------------------------------------

void HomePageViewModel::componentComplete() {
    // Has to be cleared first, as refreshFigures would otherwise just mark the figures stale again
    // and return.
    m_building = false;
    // Counted at a read during the build with the inputs as they are now: the bindings hold them.
    if (!std::exchange(m_figuresStale, false)) return;
    refreshFigures();
}

void HomePageViewModel::refreshFigures(bool onlyWhenChanged) {
    if (m_building) {
        m_figuresStale = true;
        return;
    }
    const HomeFigures before = m_figures;
    countFigures();
    if (onlyWhenChanged) {
        emitFiguresIfMoved(before);
    } else {
        ensureMutteringsLoaded();
        emit figuresChanged();
    }
}

// A binding's read while the page is built: counts without a signal, as the page has yet to be shown.
void HomePageViewModel::settleFigures() const {
    auto *self = const_cast<HomePageViewModel *>(this);
    // Cleared along with the count, so later reads reuse it and componentComplete has nothing to
    // do unless another input moves before then.
    self->m_figuresStale = false;
    self->countFigures();
    self->ensureMutteringsLoaded();
}

// Sets the tally and the figures without emitting anything; telling the page is left to the
// callers, as a read during the build must stay silent.
void HomePageViewModel::countFigures() {
    if (m_todos) {
        // Counted in one pass by the pages' rules, unless counted already off the UI thread.
        const HomeCountInputs inputs = HomeCountInputs::of(m_listStore, m_settings);
        const ChunkedTodos todos = m_todos->todos();
        const Instant now = m_todos->now();
        if (std::optional<HomeFigureTally> ahead = HomeFiguresAhead::take(todos, inputs, now))
            m_tally = std::move(*ahead);
        else
            m_tally.reset(todos, inputs.namedListIds, inputs.lockedListIds, now, inputs.recentlyUpdatedWindowMinutes);
        m_figures = m_tally.figures();
        // Before the stored todos are in, the figures stored beside them.
        if (todos.isEmpty())
            if (std::optional<HomeFigures> stored = HomeStoredFigures::keptFiguresFor(inputs, now)) m_figures = *stored;
    } else {
        m_figures = {};
    }
}

void HomePageViewModel::followTodo(const QString &id) {
    if (m_building) {
        m_figuresStale = true;
        return;
    }
    if (!m_todos) return;
    const HomeFigures was = m_figures;
    // Looked up after the change, so it holds the new state; the old one survives just as bits in
    // the tally. If apply refuses, refreshFigures counts again and compares with m_figures, which
    // is still untouched here.
    const std::optional<Todo> current = m_todos->todoById(id);
    if (!m_tally.apply(id, current ? &*current : nullptr, m_todos->now())) {
        refreshFigures(true);
        return;
    }
    m_figures = m_tally.figures();
    emitFiguresIfMoved(was);
}

// A todo change that leaves the figures and phrases as they were emits nothing, as no binding of
// the page would change.
void HomePageViewModel::emitFiguresIfMoved(const HomeFigures &before) {
    // Called before the comparison, not inside it: the phrases have to be loaded even when the
    // figures have moved anyway.
    const bool phrasesChanged = ensureMutteringsLoaded();
    if (!phrasesChanged && m_figures == before) return;
    emit figuresChanged();
}

bool HomePageViewModel::emptyState() const { return !hasNamedList(m_listStore) && !figures().hasLiveTodo; }

bool HomePageViewModel::showNoListsText() const {
    return !emptyState() && !hasNamedList(m_listStore) && figures().other.total == 0;
}

// Missing parts count differently: without an account there is no sync hint, but without a workers
// controller the worker hint does show. Without settings there are no banners, since whether they
// were dismissed is not known.
QStringList HomePageViewModel::banners() const {
    QStringList out;
    if (!m_settings) return out;
    if (m_account && m_account->syncConfigured() && !m_account->isSignedIn() && !m_settings->hideLocalOnlySyncHint())
        out.append(QStringLiteral("localOnly"));
    if ((!m_workers || m_workers->availableTobbinWorkers().isEmpty()) && !m_settings->hideTobbinWorkerSetupHint())
        out.append(QStringLiteral("worker"));
    return out;
}

bool HomePageViewModel::workerBannerCompact() const {
    return splitLayout() || (m_settings && m_settings->tobbinUsagePreference() == TobbinUsagePreference::record);
}

// Tells a worker that is set up but not available from none set up at all; workerBannerAction
// makes the same test, so the message and its button agree.
QString HomePageViewModel::workerBannerMessage() const {
    const bool hasWorkers = m_workers && m_workers->hasConfiguredTobbinWorker();
    return texts().text(hasWorkers ? QStringLiteral("homeWorkerHintNotRunning") : QStringLiteral("homeWorkerHintNone"),
                        {{QStringLiteral("name"), tobbinName()}});
}

QString HomePageViewModel::workerBannerAction() const {
    const bool hasWorkers = m_workers && m_workers->hasConfiguredTobbinWorker();
    return texts().text(hasWorkers ? QStringLiteral("homeWorkerHintStart") : QStringLiteral("homeWorkerHintSetUp"));
}

void HomePageViewModel::dismissLocalOnlyBanner() {
    if (m_settings) m_settings->setHideLocalOnlySyncHint();
}

// Dismissing the banner also counts as an answer to the setup prompt, so both are stored.
void HomePageViewModel::dismissWorkerBanner() {
    if (!m_settings) return;
    m_settings->setHideTobbinWorkerSetupHint();
    m_settings->setWorkerSetupPromptAnswered();
}

QString HomePageViewModel::tobbinName() const {
    return m_settings ? tobbinNameOf(texts(), *m_settings) : texts().tobbinDefaultName();
}

QString HomePageViewModel::tobbinListTitle() const { return texts().homeTobbinList(tobbinName()); }

// With phrases turned off the card carries the plain list title even while a task runs; the
// running task then shows in the subtitle alone.
QString HomePageViewModel::tobbinCardTitle() const {
    const bool muttering = m_settings ? m_settings->tobbinMutteringsEnabled() : true;
    if (!muttering) return tobbinListTitle();
    return texts().text(
        figures().runningTitle ? QStringLiteral("homeTobbinBusy") : QStringLiteral("homeTobbinMuttering"),
        {{QStringLiteral("name"), tobbinName()}});
}

QString HomePageViewModel::tobbinCardSubtitle() const {
    const HomeFigures &counted = figures();  // loads the phrases too, while the page is built
    const bool phrasesOn = !m_settings || m_settings->tobbinMutteringsEnabled();
    return tobbinSubtitleFor(texts(), counted, phrasesOn,
                             phrasesOn ? pickTobbinMuttering(m_mutterings, m_mutteringSalt, *m_clock) : std::nullopt);
}

QString HomePageViewModel::tobbinSubtitleFor(const AppLocalizations &texts, const HomeFigures &figures,
                                             bool phrasesOn, const std::optional<QString> &phrase) {
    if (figures.runningTitle)
        return texts.text(QStringLiteral("homeTobbinWorkingOn"), {{QStringLiteral("title"), *figures.runningTitle}});
    if (!phrasesOn) return kIdleLine;
    if (figures.reviewCount > 0) return texts.text(QStringLiteral("homeTobbinIdleReview"));
    if (figures.queuedCount > 0) return texts.text(QStringLiteral("homeTobbinIdleQueued"));
    if (figures.waitingCount > 0) return texts.text(QStringLiteral("homeTobbinIdlePlan"));
    return phrase.value_or(kIdleLine);
}

bool HomePageViewModel::subtitleExpanded() const {
    return !figures().runningTitle && (!m_settings || m_settings->tobbinMutteringsEnabled());
}

// The fallback of 120 minutes has to match the one in HomeCountInputs::of, or the title would name
// another window than the one counted.
QString HomePageViewModel::recentlyUpdatedTitle() const {
    return recentlyUpdatedListTitle(texts(), m_settings ? m_settings->recentlyUpdatedWindowMinutes() : 120);
}

// Tries the name, then the email, both trimmed so that blanks do not pass for a name, and ends
// with a general text for a signed-in user.
QString HomePageViewModel::displayName() const {
    if (!m_account || !m_account->isSignedIn()) return texts().text(QStringLiteral("homeGuestName"));
    if (const QString name = m_account->syncUserNameText().trimmed(); !name.isEmpty()) return name;
    if (const QString email = m_account->syncUserEmailText().trimmed(); !email.isEmpty()) return email;
    return texts().text(QStringLiteral("homeSyncedUserName"));
}

// With activeListCount this splits the named lists in two; unnamed lists are in neither count.
int HomePageViewModel::collapsedListCount() const {
    return countNamed(m_listStore, [](const TodoCategory &l) { return l.isCollapsed; });
}

int HomePageViewModel::activeListCount() const {
    return countNamed(m_listStore, [](const TodoCategory &l) { return !l.isCollapsed; });
}

// ---- idle phrases --------------------------------------------------------------------------------

bool HomePageViewModel::ensureMutteringsLoaded() {
    // Cheap to call after each change: it does nothing while phrases are off or when the language
    // is the one loaded already. True means the bundled phrases differ from those held before and
    // the caller should signal; remote phrases arrive later and signal for themselves.
    if (!m_settings || !m_settings->tobbinMutteringsEnabled()) return false;
    const QString code = TobbinMutteringsRemoteStore::normalizeLanguageCode(texts().localeName());
    if (m_mutteringsLanguage == code) return false;
    // Noted before loading, so a failed load is not tried again at each call.
    m_mutteringsLanguage = code;
    // Kept for the page's life: the store's network manager joins its own thread as it goes, which
    // on the UI thread after each load was a pause of up to 18 ms just after the first frame.
    if (!m_mutteringsStore) m_mutteringsStore = std::make_shared<TobbinMutteringsRemoteStore>();
    // A copy of the pointer goes along with the remote load and keeps the store alive there, even
    // if setMutteringsStore replaces the member meanwhile.
    auto store = m_mutteringsStore;
    // Stays empty if loading throws, so the phrases of the former language are cleared instead of
    // being shown in the wrong one.
    QStringList bundled;
    try {
        bundled = store->loadBundled(code).phrases;
    } catch (const std::exception &error) {
        qCDebug(lcUi) << "idle phrases asset:" << error.what();
    }
    const bool changed = bundled != m_mutterings;
    m_mutterings = std::move(bundled);
    // The new number makes loads still under way stale. Switching language twice starts loads 1, 2
    // and 3, and just the third may set the phrases, whichever finishes first.
    loadRemoteMutterings(this, std::move(store), code, ++m_mutteringsGeneration);
    return changed;
}

// The arguments are taken by value because the coroutine goes on after its caller has returned.
// The page may be destroyed during either wait, so `self` is checked after both.
QCoro::Task<> HomePageViewModel::loadRemoteMutterings(QPointer<HomePageViewModel> self,
                                                      std::shared_ptr<TobbinMutteringsRemoteStore> store,
                                                      QString languageCode, int generation) {
    // The bundled phrases serve the first frame; the network waits until it is on screen.
    co_await first_frame::wait();
    if (!self || self->m_mutteringsGeneration != generation) co_return;
    auto remote = store->tryLoadRemote(languageCode);
    const std::optional<TobbinMutteringsDocument> document = co_await remote;
    // A failed or empty download leaves the bundled phrases in place.
    if (!self || self->m_mutteringsGeneration != generation || !document || document->isEmpty()) co_return;
    self->m_mutterings = document->phrases;
    emit self->figuresChanged();
}

// ---- supervisor status check ------------------------------------------------------------------------

void HomePageViewModel::checkTobbinStatus() {
    // Ignores the call while a check is running. Without a check set from outside, it refreshes
    // the local workers' statuses.
    if (!beginStatusCheck()) return;
    StatusCheck check = m_statusCheck;
    if (!check) {
        QPointer<TobbinWorkersController> workers = m_workers;
        // Captures live in the closure, not in the coroutine's own frame, so the closure has to
        // outlast the wait; runStatusCheck sees to that by holding `check` by value.
        check = [workers]() -> QCoro::Task<bool> {
            if (workers) {
                auto refresh = workers->refreshLocalWorkerStatuses();
                co_await refresh;
            }
            // Also reached without workers: the check then counts as run and is reported as
            // refreshed.
            co_return true;
        };
    }
    runStatusCheck(this, std::move(check));
}

// A true answer has to be followed by finishStatusCheck, which clears the flag; otherwise no
// further check could start.
bool HomePageViewModel::beginStatusCheck() {
    if (m_checkingStatus) return false;
    m_checkingStatus = true;
    emit checkingStatusChanged();
    return true;
}

// A failure is reported with its text, a check that ran refreshes the card, and one that answered
// false without failing ends without a message. The flag is cleared in all three cases.
void HomePageViewModel::finishStatusCheck(bool ran, const QString &failure) {
    if (!failure.isEmpty()) {
        emit message(texts().text(QStringLiteral("homeCheckFailed")) + failure);
    } else if (ran) {
        // The salt goes into the choice of phrase, so the card can show another one after a check
        // although no figure has moved.
        ++m_mutteringSalt;
        emit figuresChanged();
        emit message(texts().text(QStringLiteral("homeTobbinRefreshed"), {{QStringLiteral("name"), tobbinName()}}));
    }
    m_checkingStatus = false;
    emit checkingStatusChanged();
}

QCoro::Task<> HomePageViewModel::runStatusCheck(QPointer<HomePageViewModel> self, StatusCheck check) {
    QString failure;
    bool ran = false;
    try {
        auto task = check();
        ran = co_await task;
    } catch (const std::exception &error) {
        failure = localizedAppError(LocalizationState::instance()->current(), error, QString::fromUtf8(error.what()));
    }
    // The page may have gone while the check was waiting; its result is then dropped.
    if (self) self->finishStatusCheck(ran, failure);
}

// ---- header --------------------------------------------------------------------------------------

QString HomePageViewModel::salutation() const { return greetingSalutation(texts(), *m_clock); }

QString HomePageViewModel::greetingLine() const {
    return greetingMessage(texts(), m_settings ? m_settings->tobbinDisplayName(QString()) : QString(), m_greetingNonce,
                           *m_clock);
}

// Month before day, both padded to two digits: 7 March gives 03/07.
QString HomePageViewModel::dateText() const {
    const QDate date = m_clock->now().toQDateTime().date();
    return QStringLiteral("%1/%2").arg(date.month(), 2, 10, QLatin1Char('0')).arg(date.day(), 2, 10, QLatin1Char('0'));
}

QString HomePageViewModel::weekdayText() const {
    return weekdayLabel(texts(), m_clock->now().toQDateTime().date().dayOfWeek());
}

// Days run from 1 for Monday to 7 for Sunday, as QDate::dayOfWeek gives them; an invalid date
// gives 0 there and so an empty label.
QString HomePageViewModel::weekdayLabel(const AppLocalizations &localizations, int weekday) {
    static const char *const zh[] = {"星期一", "星期二", "星期三", "星期四", "星期五", "星期六", "星期日"};
    static const char *const en[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    if (weekday < 1 || weekday > 7) return {};
    return QString::fromUtf8(localizations.isChinese() ? zh[weekday - 1] : en[weekday - 1]);
}

// The name is read just as greetingLine reads it, so the line being replaced and the new choice
// are made from the same name.
void HomePageViewModel::shuffleGreeting() {
    const QString name = m_settings ? m_settings->tobbinDisplayName(QString()) : QString();
    m_greetingNonce = greetingShuffleNonce(texts(), greetingLine(), m_greetingNonce, name, *m_clock);
    emit greetingChanged();
}

void HomePageViewModel::checkGreetingPeriod() {
    const std::int64_t period = greetingRotationPeriod(m_clock->now());
    if (period != m_greetingPeriod) {
        m_greetingPeriod = period;
        // A shuffle holds for its own period; the next one starts from the unshuffled greeting.
        m_greetingNonce = 0;
        emit figuresChanged();  // the idle line is drawn per four-hour period too
    }
    // The date and the salutation follow the clock as well.
    emit greetingChanged();
}

// ---- drawer ----------------------------------------------------------------------------------------

double HomePageViewModel::drawerDragValue(double startValue, double dx, double width) {
    if (width <= 0) return startValue;
    return std::clamp(startValue + dx / width, 0.0, 1.0);
}

// A fling faster than 300 decides by its direction alone, so -400 closes a drawer at 0.9.
// Otherwise half open is enough, and a drawer being pulled open needs just 0.35: at 0.4 it opens
// if it started from 0 and closes if it started from 1.
bool HomePageViewModel::drawerSettlesOpen(double value, double startValue, double velocity) {
    if (std::abs(velocity) > 300) return velocity > 0;
    return value >= 0.5 || (value > startValue && value >= 0.35);
}

// With a width of 288, a value of 0.25 puts the drawer at -216. With reduced motion there are no
// places in between: it stays fully out of sight until the value reaches 1.
double HomePageViewModel::drawerX(double value, double width, bool reduceMotion) {
    if (reduceMotion) return value >= 1 ? 0 : -width;
    return -width * (1 - value);
}

// ---- selection and list actions ------------------------------------------------------------------

QString HomePageViewModel::selection() const { return m_selection.value_or(QString()); }

QString HomePageViewModel::targetOf(ListKinds::Kind kind, const QString &listId) {
    return ListKinds::storageId(kind, listId);
}

QString HomePageViewModel::selectionTitle() const { return m_selection ? targetTitle(*m_selection) : QString(); }

QString HomePageViewModel::targetTitle(const QString &storageId) const {
    const std::optional<TodoListTarget> target = TodoListTarget::fromStorage(storageId);
    if (!target) return {};
    return target->title(texts(), m_listStore ? m_listStore->categories() : QList<TodoCategory>(), tobbinName(),
                         m_settings ? m_settings->recentlyUpdatedWindowMinutes() : 120);
}

// An id that does not parse is ignored. The signal goes out on a real change alone, while the
// settings are written either way, so a selection made before there were settings can still be
// stored by selecting it again.
void HomePageViewModel::select(const QString &storageId) {
    const std::optional<TodoListTarget> target = TodoListTarget::fromStorage(storageId);
    if (!target) return;
    if (m_selection != storageId) {
        m_selection = storageId;
        emit selectionChanged();
    }
    if (m_settings) m_settings->setSplitSelectedListId(storageId);
}

// Takes up the stored selection if its target still exists. A private list is not reopened this
// way, unlocked or not. When it gives up, the current selection stays as it is.
void HomePageViewModel::restoreSelection() {
    if (!m_settings || !m_listStore) return;
    const std::optional<TodoListTarget> target = TodoListTarget::fromStorage(m_settings->splitSelectedListId());
    if (!target || !target->isResolvable(m_listStore->categories())) return;
    if (target->kind == TodoListTargetKind::category) {
        const std::optional<TodoCategory> list =
            TodoCategoryListX::categoryById(m_listStore->categories(), *target->categoryId);
        if (!list || list->isPrivate()) return;
    }
    m_selection = target->storageId();
    emit selectionChanged();
}

// Feeds the present layout to the follower, which answers with the step to take. Restoring is done
// here; collapsing and expanding are handed to the caller, which has to carry them out.
HomePageViewModel::SplitStep HomePageViewModel::followSplitLayout() {
    switch (m_splitFollower.follow(splitLayout())) {
    case SplitLayoutFollower::Step::none: break;
    case SplitLayoutFollower::Step::restore: restoreSelection(); return RestoredSelection;
    case SplitLayoutFollower::Step::collapse: return CollapsePage;
    case SplitLayoutFollower::Step::expand: return ExpandSelection;
    }
    return NoSplitStep;
}

// Works in the split layout alone; a narrow page keeps its selection until the width or a followed
// input brings this check round again.
void HomePageViewModel::dropUnresolvableSelection() {
    if (!m_selection || !splitLayout()) return;
    const std::optional<TodoListTarget> target = TodoListTarget::fromStorage(m_selection);
    if (target && target->isResolvable(m_listStore ? m_listStore->categories() : QList<TodoCategory>())) return;
    m_selection.reset();
    emit selectionChanged();
}

// The answer is not whether the list is pinned but whether to show the pin guide: true when the
// list was pinned just now and the guide has not been seen. Unpinning and a failed pin both give
// false.
bool HomePageViewModel::togglePinned(const QString &listId) {
    if (!m_listStore) return false;
    if (m_listStore->pinnedListId() == listId) {
        m_listStore->setPinnedListId(std::nullopt);
        return false;
    }
    return m_listStore->setPinnedListId(listId) && !(m_settings && m_settings->pinnedListWidgetGuideSeen());
}

void HomePageViewModel::markPinGuideSeen() {
    if (m_settings) m_settings->markPinnedListWidgetGuideSeen();
}

void HomePageViewModel::toggleCollapsed(const QString &listId) {
    if (!m_listStore) return;
    if (const auto list = TodoCategoryListX::categoryById(m_listStore->categories(), listId))
        m_listStore->setCategoryCollapsed(listId, !list->isCollapsed);
}

// An unknown list needs no passcode; a private one does until it is among the unlocked lists.
bool HomePageViewModel::needsPasscode(const QString &listId) const {
    if (!m_listStore) return false;
    const auto list = TodoCategoryListX::categoryById(m_listStore->categories(), listId);
    return list && list->isPrivate() && !PrivateListUnlocks::instance()->contains(listId);
}

QString HomePageViewModel::listName(const QString &listId) const {
    if (!m_listStore) return {};
    const auto list = TodoCategoryListX::categoryById(m_listStore->categories(), listId);
    return list ? list->name : QString();
}

// Turns a stored link into a selection id: smart_list:today becomes today, and the id a1 of an
// existing list becomes cat:a1. The link to a list that is gone gives an empty string.
QString HomePageViewModel::linkedListTarget(const QString &linked) const {
    static const QHash<QString, QString> smart{{QStringLiteral("smart_list:tobbin"), QStringLiteral("tobbin")},
                                               {QStringLiteral("smart_list:today"), QStringLiteral("today")},
                                               {QStringLiteral("smart_list:important"), QStringLiteral("important")}};
    if (const auto found = smart.constFind(linked); found != smart.cend()) return *found;
    if (!m_listStore || !TodoCategoryListX::categoryById(m_listStore->categories(), linked)) return {};
    return QStringLiteral("cat:") + linked;
}

void HomePageViewModel::printList(const QString &listId) {
    if (!m_listStore || !m_todos) return;
    const auto list = TodoCategoryListX::categoryById(m_listStore->categories(), listId);
    if (!list) return;
    const TodoViewFilter filter = todoListFilter(TodoListTarget::category(listId), {}, {});
    // The callback may come after the page has gone, so it holds a guarded pointer and drops the
    // message then.
    printOpenTodos(this, list->effectiveGroups(), list->name, m_todos->activeTodos(filter),
                   [self = QPointer(this)](const QString &text) {
                       if (self) emit self->message(text);
                   });
}

QVariantList HomePageViewModel::moveOptions() const {
    QVariantList out;
    for (const TodoCategory &list : namedLists(m_listStore))
        out.append(QVariantMap{{QStringLiteral("id"), list.id}, {QStringLiteral("name"), list.name}});
    return out;
}

int HomePageViewModel::todoCountInList(const QString &listId) const {
    return m_todos ? m_todos->countInCategory(listId) : 0;
}

bool HomePageViewModel::deleteList(const QString &listId) { return m_listStore && m_listStore->deleteCategory(listId); }

// `place` is where the drag ended, which reorderTarget turns into the position reorderCategories
// takes; dropping a list where it came from changes nothing.
bool HomePageViewModel::moveList(int from, int place) {
    if (!m_listStore || from == place) return false;
    return m_listStore->reorderCategories(from, HomeListDrag::reorderTarget(from, place));
}

// A followed input moved: the figures, the layout and the greeting follow it, and a selected list
// that is gone is let go.
void HomePageViewModel::followInputs(Counts counts) {
    // The account and the workers count in none of the todos' shares: for them the figures only
    // follow the clock, without a pass over every todo (longer than a frame with tens of thousands).
    if (counts == Counts::unchanged && !m_building && m_todos && m_tally.advance(m_todos->now())) {
        // Reached when advance succeeded, so the tally is current as of now. Advance is the last
        // test in the condition because it alters the tally; during the build it is not run, and
        // refreshFigures just marks the figures stale.
        m_figures = m_tally.figures();
        ensureMutteringsLoaded();
        emit figuresChanged();
    } else {
        refreshFigures();
    }
    emit layoutChanged();
    emit greetingChanged();
    dropUnresolvableSelection();
}

void HomePageViewModel::setAccount(AccountController *account) {
    if (account == m_account) return;
    m_account = account;
    m_accountFollower.follow<AccountController>(
        account,
        {&AccountController::isSignedInChanged, &AccountController::syncConfiguredChanged,
         &AccountController::syncUserEmailChanged, &AccountController::syncUserNameChanged},
        this, [this] { followInputs(Counts::unchanged); });
    // The follower reacts to later signals, so the change of account itself has to be followed
    // here, before accountChanged goes out.
    followInputs(Counts::unchanged);
    emit accountChanged();
}

void HomePageViewModel::setWorkers(TobbinWorkersController *workers) {
    if (workers == m_workers) return;
    m_workers = workers;
    m_workersFollower.follow<TobbinWorkersController>(
        workers, {&TobbinWorkersController::tobbinWorkersChanged, &TobbinWorkersController::tobbinWorkerStatusChanged},
        this, [this] { followInputs(Counts::unchanged); });
    followInputs(Counts::unchanged);
    emit workersChanged();
}

void HomePageViewModel::setLists(ListsController *lists) {
    if (lists == m_listStore) return;
    m_listStore = lists;
    m_listsFollower.follow<ListsController>(
        lists, {&ListsController::categoriesChanged, &ListsController::pinnedListIdChanged}, this, [this] {
            followInputs();
        });
    followInputs();
    emit listsChanged();
}
