#pragma once

#include "application/state/account_controller.h"
#include "application/state/list_kind.h"
#include "application/state/lists_controller.h"
#include "application/state/settings_controller.h"
#include "application/state/settings_follower.h"
#include "application/state/tobbin_workers_controller.h"
#include "application/state/todo_controller.h"
#include "core/clock.h"
#include "features/todos/home/split_layout_follower.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QTimer>
#include <QtQml/QQmlParserStatus>
#include <QtCore/QHash>
#include <QtCore/QSet>
#include <QtQml/qqmlregistration.h>
#include <QCoro/QCoroTask>
#include <array>
#include <bit>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <set>
#include <vector>

class AppLocalizations;
class TobbinMutteringsRemoteStore;

// What the home page's figures are made of: one pass over the todos.
struct HomeFigures {
    TodoProgress tobbin, today, important, other;
    int recentlyUpdatedOpen = 0;
    // The supervisor's open todos by execution status; failed and needing attention count nowhere.
    int reviewCount = 0, queuedCount = 0, waitingCount = 0;
    std::optional<QString> runningTitle;  // trimmed; none when nothing runs or its title is blank
    bool hasLiveTodo = false;             // any todo without a deletion time
    friend bool operator==(const HomeFigures &, const HomeFigures &) = default;

    // Todos in `lockedListIds` (private lists not unlocked) count in none of the cross-list
    // figures; `namedListIds` are the lists whose todos are not Other.
    static HomeFigures compute(const ChunkedTodos &todos, const QSet<QString> &namedListIds,
                               const QSet<QString> &lockedListIds, const Instant &now,
                               int recentlyUpdatedWindowMinutes);
};

// The home figures kept up to date one todo at a time: each todo's share of them is remembered, so
// a change takes the todo's old share away and adds its new one instead of counting every todo
// again (a pass over 50,000 todos is longer than a frame).
class HomeFigureTally {
public:
    // Counts every todo afresh.
    void reset(const ChunkedTodos &todos, QSet<QString> namedListIds, QSet<QString> lockedListIds,
               const Instant &now, int recentlyUpdatedWindowMinutes);
    // The todo with this id changed (`current` is its stored copy; none when it left the list).
    // False when only a fresh count can tell: the day turned or the clock went back since the
    // last count, or ids repeat.
    bool apply(const QString &id, const Todo *current, const Instant &now);
    // Moves the count to `now` with no todo changed (the recent window's edge); false as for apply.
    bool advance(const Instant &now);
    HomeFigures figures() const;

private:
    enum Part : std::uint16_t {
        live = 1 << 0,
        other = 1 << 1,
        otherDone = 1 << 2,
        tobbin = 1 << 3,
        tobbinDone = 1 << 4,
        today = 1 << 5,
        todayDone = 1 << 6,
        important = 1 << 7,
        importantDone = 1 << 8,
        waiting = 1 << 9,
        queued = 1 << 10,
        review = 1 << 11,
        partCount = 12,
    };
    static constexpr std::int64_t kNotRecent = std::numeric_limits<std::int64_t>::min();
    struct Share {
        std::uint16_t parts = 0;
        // For an open todo, the later of its creation and update times: it counts as recently
        // updated while that is within the window.
        std::int64_t recentSince = kNotRecent;
        bool running = false;
    };
    // Beside the parts in what is kept of a share; the recent time is kept apart, only while it
    // counts (for few todos).
    static constexpr std::uint16_t kRunning = 1 << partCount;
    Share shareOf(const Todo &t) const;
    // Counts the todo's share; answers what is kept of it.
    std::uint16_t add(const QString &id, const Todo &t, qsizetype order);
    int countOf(Part part) const { return m_counts[std::countr_zero(unsigned(part))]; }
    void take(const QString &id, std::uint16_t kept);
    // The id's 64-bit hash: a key of 8 bytes in place of the id's 24 (two ids of one key are taken
    // for one todo; at a chance of one in 2^64 a pair).
    static std::uint64_t keyOf(const QString &id);
    // Drops the recent times the window has left behind.
    void moveCutoff(const Instant &now);

    QSet<QString> m_named, m_locked;
    std::int64_t m_windowMicros = 0;
    std::int64_t m_cutoff = 0;
    std::optional<Todo::LocalDayTest> m_today;
    bool m_repeatedIds = false;
    // The counted todos' keys in order, each beside what is kept of its share: 10 bytes a todo,
    // where a hash by id took 45. A todo that leaves keeps its key, with no parts, until the next
    // fresh count.
    std::vector<std::uint64_t> m_keys;
    std::vector<std::uint16_t> m_kept;
    QHash<QString, std::int64_t> m_recentSince;  // of the todos whose time is in m_recent
    std::array<int, partCount> m_counts{};
    std::multiset<std::int64_t> m_recent;  // recentSince of the open todos still within the window
    struct Running {
        Instant updatedAt;
        QString title;
        qsizetype order;  // the place in the list at the last fresh count
    };
    const Running *latestRunning() const;
    QHash<QString, Running> m_running;
};

// What a fresh count reads besides the todos and the time.
struct HomeCountInputs {
    QSet<QString> namedListIds, lockedListIds;
    int recentlyUpdatedWindowMinutes = 120;
    // The grid cards' previews: the expanded lists, and the lines a card shows (0 when the stored
    // layout is not the grid).
    QSet<QString> previewListIds;
    int previewCount = 0;
    // Other counts the todos outside the named lists; private lists not unlocked count nowhere.
    static HomeCountInputs of(const ListsController *lists, const SettingsController *settings);
    // Whether the figures counted for these inputs hold for `other` (the previews aside).
    bool sameFiguresAs(const HomeCountInputs &other) const;
    friend bool operator==(const HomeCountInputs &, const HomeCountInputs &) = default;
};

// The first fresh count, made off the UI thread where the stored todos are decoded, while the UI
// thread makes the window: the page takes it instead of a pass over every todo on the UI thread
// (longer than a frame with tens of thousands).
class HomeFiguresAhead {
public:
    // What counts a decoded list for these inputs and keeps the count for the page, with the grid
    // cards' previews when the inputs ask for some (HomePreviewsAhead); runs on any thread, and
    // replaces a count kept before.
    static std::function<void(const ChunkedTodos &)> counter(HomeCountInputs inputs, Instant now);
    // The count kept for these very todos (the same chunks, none changed since) and inputs, moved
    // on to `now`; none when none matches, or the day turned or the clock went back since. Either
    // way the count is let go, unless `todos` is empty (the stored ones are not in yet).
    static std::optional<HomeFigureTally> take(const ChunkedTodos &todos, const HomeCountInputs &inputs,
                                               const Instant &now);
};

// The home page: its layout rules by window width, the figures of the supervisor card, the drawer's
// smart lists and the banners, the greeting and date of the header, the split selection, and the
// list actions that change data (pin, collapse, print). QML lays it out and forwards events.
class HomePageViewModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(SettingsController *settings READ settings WRITE setSettings NOTIFY settingsChanged FINAL)
    Q_PROPERTY(AccountController *account READ account WRITE setAccount NOTIFY accountChanged FINAL)
    Q_PROPERTY(ListsController *lists READ lists WRITE setLists NOTIFY listsChanged FINAL)
    Q_PROPERTY(TobbinWorkersController *workers READ workers WRITE setWorkers NOTIFY workersChanged FINAL)
    Q_PROPERTY(TodoController *todos READ todos WRITE setTodos NOTIFY todosChanged FINAL)
    Q_PROPERTY(double windowWidth READ windowWidth WRITE setWindowWidth NOTIFY layoutChanged FINAL)

    // Layout.
    Q_PROPERTY(bool splitLayout READ splitLayout NOTIFY layoutChanged FINAL)
    Q_PROPERTY(double leftPaneWidth READ leftPaneWidth NOTIFY layoutChanged FINAL)
    Q_PROPERTY(double drawerWidth READ drawerWidth NOTIFY layoutChanged FINAL)
    Q_PROPERTY(double edgeStripWidth READ edgeStripWidth NOTIFY layoutChanged FINAL)
    Q_PROPERTY(int headerHeight READ headerHeight NOTIFY layoutChanged FINAL)
    Q_PROPERTY(LayoutMode layoutMode READ layoutMode NOTIFY layoutChanged FINAL)
    Q_PROPERTY(bool showLayoutControls READ showLayoutControls NOTIFY layoutChanged FINAL)
    Q_PROPERTY(GridSize gridSize READ gridSize NOTIFY layoutChanged FINAL)
    Q_PROPERTY(QString gridSizeLabel READ gridSizeLabel NOTIFY layoutChanged FINAL)
    Q_PROPERTY(int gridColumns READ gridColumns NOTIFY layoutChanged FINAL)
    Q_PROPERTY(int gridTileHeight READ gridTileHeight NOTIFY layoutChanged FINAL)
    Q_PROPERTY(int previewLineCount READ previewLineCount NOTIFY layoutChanged FINAL)
    // Between grid cards, both ways.
    Q_PROPERTY(int gridSpacing READ gridSpacing CONSTANT FINAL)

    // Figures.
    Q_PROPERTY(bool emptyState READ emptyState NOTIFY figuresChanged FINAL)
    Q_PROPERTY(bool showNoListsText READ showNoListsText NOTIFY figuresChanged FINAL)
    Q_PROPERTY(QStringList banners READ banners NOTIFY figuresChanged FINAL)
    Q_PROPERTY(bool showLocalOnlyBanner READ showLocalOnlyBanner NOTIFY figuresChanged FINAL)
    Q_PROPERTY(bool showWorkerBanner READ showWorkerBanner NOTIFY figuresChanged FINAL)
    Q_PROPERTY(bool workerBannerCompact READ workerBannerCompact NOTIFY layoutChanged FINAL)
    Q_PROPERTY(QString workerBannerMessage READ workerBannerMessage NOTIFY figuresChanged FINAL)
    Q_PROPERTY(QString workerBannerAction READ workerBannerAction NOTIFY figuresChanged FINAL)
    Q_PROPERTY(int tobbinOpenCount READ tobbinOpenCount NOTIFY figuresChanged FINAL)
    Q_PROPERTY(int todayOpenCount READ todayOpenCount NOTIFY figuresChanged FINAL)
    Q_PROPERTY(int importantOpenCount READ importantOpenCount NOTIFY figuresChanged FINAL)
    Q_PROPERTY(int recentlyUpdatedCount READ recentlyUpdatedCount NOTIFY figuresChanged FINAL)
    Q_PROPERTY(int otherDoneCount READ otherDoneCount NOTIFY figuresChanged FINAL)
    Q_PROPERTY(int otherTotalCount READ otherTotalCount NOTIFY figuresChanged FINAL)
    Q_PROPERTY(int reviewCount READ reviewCount NOTIFY figuresChanged FINAL)
    Q_PROPERTY(int queuedCount READ queuedCount NOTIFY figuresChanged FINAL)
    Q_PROPERTY(int toPlanCount READ toPlanCount NOTIFY figuresChanged FINAL)
    Q_PROPERTY(QString tobbinName READ tobbinName NOTIFY figuresChanged FINAL)
    Q_PROPERTY(QString tobbinListTitle READ tobbinListTitle NOTIFY figuresChanged FINAL)
    Q_PROPERTY(QString tobbinCardTitle READ tobbinCardTitle NOTIFY figuresChanged FINAL)
    Q_PROPERTY(QString tobbinCardSubtitle READ tobbinCardSubtitle NOTIFY figuresChanged FINAL)
    Q_PROPERTY(bool subtitleExpanded READ subtitleExpanded NOTIFY figuresChanged FINAL)
    Q_PROPERTY(QString recentlyUpdatedTitle READ recentlyUpdatedTitle NOTIFY figuresChanged FINAL)
    Q_PROPERTY(QString displayName READ displayName NOTIFY figuresChanged FINAL)
    Q_PROPERTY(int collapsedListCount READ collapsedListCount NOTIFY figuresChanged FINAL)
    Q_PROPERTY(int activeListCount READ activeListCount NOTIFY figuresChanged FINAL)
    Q_PROPERTY(bool checkingStatus READ checkingStatus NOTIFY checkingStatusChanged FINAL)

    // Header.
    Q_PROPERTY(QString salutation READ salutation NOTIFY greetingChanged FINAL)
    Q_PROPERTY(QString greetingLine READ greetingLine NOTIFY greetingChanged FINAL)
    Q_PROPERTY(QString dateText READ dateText NOTIFY greetingChanged FINAL)
    Q_PROPERTY(QString weekdayText READ weekdayText NOTIFY greetingChanged FINAL)

    // The split layout's selection as a storage id; empty for none.
    Q_PROPERTY(QString selection READ selection NOTIFY selectionChanged FINAL)
    Q_PROPERTY(ListKinds::Kind selectedKind READ selectedKind NOTIFY selectionChanged FINAL)
    Q_PROPERTY(QString selectionTitle READ selectionTitle NOTIFY selectionChanged FINAL)

public:
    // How "My Lists" shows; the split layout always shows a list.
    enum LayoutMode { ListLayout, GridLayout };
    Q_ENUM(LayoutMode)
    // The grid cards' size (stored as "small", "medium", "large").
    enum GridSize { SmallGrid, MediumGrid, LargeGrid };
    Q_ENUM(GridSize)
    // What crossing the split width asks of the page: fold the open list page into the right
    // pane, or open the selection as a page.
    enum SplitStep { NoSplitStep, RestoredSelection, CollapsePage, ExpandSelection };
    Q_ENUM(SplitStep)

    using StatusCheck = std::function<QCoro::Task<bool>()>;

    explicit HomePageViewModel(QObject *parent = nullptr);
    ~HomePageViewModel() override;

    // Built by QML, the figures are taken once: at the first read while the page's bindings are set
    // (the page binds the view model's inputs before anything that reads a figure), or at completion
    // when none was read or an input moved after the read.
    void classBegin() override {
        m_building = true;
        m_figuresStale = true;
    }
    void componentComplete() override;

    SettingsController *settings() const { return m_settings; }
    void setSettings(SettingsController *settings);
    AccountController *account() const { return m_account; }
    void setAccount(AccountController *account);
    ListsController *lists() const { return m_listStore; }
    void setLists(ListsController *lists);
    TobbinWorkersController *workers() const { return m_workers; }
    void setWorkers(TobbinWorkersController *workers);
    TodoController *todos() const { return m_todos; }
    void setTodos(TodoController *todos);
    double windowWidth() const { return m_windowWidth; }
    void setWindowWidth(double width);

    // Tests set the time; the idle phrases come from the store (the server copy over the network
    // unless replaced); the status check is the root's (every local worker's status when none).
    void setClock(std::shared_ptr<Clock> clock);
    void setMutteringsStore(std::shared_ptr<TobbinMutteringsRemoteStore> store);
    static void setDefaultMutteringsStore(std::shared_ptr<TobbinMutteringsRemoteStore> store);
    static void setDefaultStatusCheck(StatusCheck check);
    void setStatusCheck(StatusCheck check) { m_statusCheck = std::move(check); }

    // ---- layout rules (window width w) -----------------------------------------------------------
    static bool splitLayoutFor(double width);           // w >= 600
    static double drawerWidthFor(double width, double textScale = 1);  // min(0.72 w, 320 × the text scale)
    static double edgeStripWidthFor(double leftInset);  // max(28, inset + 24)
    struct GridMetrics {
        int columns, tileHeight, previewLines;
    };
    static GridMetrics gridMetricsFor(HomeListsGridSize size);
    static constexpr int kGridSpacing = 8;

    bool splitLayout() const { return splitLayoutFor(m_windowWidth); }
    double leftPaneWidth() const;
    double drawerWidth() const;
    double edgeStripWidth() const { return edgeStripWidthFor(0); }
    int headerHeight() const { return splitLayout() ? 52 : 56; }
    LayoutMode layoutMode() const;
    bool showLayoutControls() const { return !splitLayout(); }
    GridSize gridSize() const;
    QString gridSizeLabel() const;
    int gridColumns() const { return metrics().columns; }
    int gridTileHeight() const { return metrics().tileHeight; }
    int previewLineCount() const { return metrics().previewLines; }
    int gridSpacing() const { return kGridSpacing; }

    const HomeFigures &figures() const {
        if (m_figuresStale) settleFigures();
        return m_figures;
    }
    bool emptyState() const;
    bool showNoListsText() const;
    // "localOnly" and "worker", in that order, those that are due.
    QStringList banners() const;
    bool showLocalOnlyBanner() const { return banners().contains(QStringLiteral("localOnly")); }
    bool showWorkerBanner() const { return banners().contains(QStringLiteral("worker")); }
    bool workerBannerCompact() const;
    QString workerBannerMessage() const;
    QString workerBannerAction() const;
    int tobbinOpenCount() const { return figures().tobbin.total - figures().tobbin.done; }
    int todayOpenCount() const { return figures().today.total - figures().today.done; }
    int importantOpenCount() const { return figures().important.total - figures().important.done; }
    int recentlyUpdatedCount() const { return figures().recentlyUpdatedOpen; }
    int otherDoneCount() const { return figures().other.done; }
    int otherTotalCount() const { return figures().other.total; }
    int reviewCount() const { return figures().reviewCount; }
    int queuedCount() const { return figures().queuedCount; }
    int toPlanCount() const { return figures().waitingCount; }
    QString tobbinName() const;
    QString tobbinListTitle() const;
    QString tobbinCardTitle() const;
    QString tobbinCardSubtitle() const;
    // The card's second line. An idle phrase speaks of an empty desk, so it shows only while all
    // three counts are 0; with work waiting and nothing running the line says what waits.
    static QString tobbinSubtitleFor(const AppLocalizations &texts, const HomeFigures &figures, bool phrasesOn,
                                     const std::optional<QString> &phrase);
    bool subtitleExpanded() const;
    QString recentlyUpdatedTitle() const;
    QString displayName() const;
    int collapsedListCount() const;
    int activeListCount() const;
    bool checkingStatus() const { return m_checkingStatus; }
    const QStringList &mutterings() const { return m_mutterings; }
    int mutteringSalt() const { return m_mutteringSalt; }

    QString salutation() const;
    QString greetingLine() const;
    QString dateText() const;
    QString weekdayText() const;
    // "星期一".."星期日" / "Mon".."Sun" for 1..7; empty otherwise.
    static QString weekdayLabel(const AppLocalizations &localizations, int weekday);
    std::int64_t greetingNonce() const { return m_greetingNonce; }

    QString selection() const;
    ListKind selectedKind() const { return ListKinds::ofStorageId(selection()); }
    QString selectionTitle() const;
    // The storage id of a list target the screens name by kind (and list id for a user list).
    Q_INVOKABLE static QString targetOf(ListKinds::Kind kind, const QString &listId);

    // ---- drawer ---------------------------------------------------------------------------------
    // The value after a drag moved `dx` (rightward opens) from `startValue` on a drawer `width` wide.
    Q_INVOKABLE static double drawerDragValue(double startValue, double dx, double width);
    // Whether a released drag ends open: a fling faster than 300 decides by its direction; else
    // at least 0.5, or at least 0.35 after moving towards open.
    Q_INVOKABLE static bool drawerSettlesOpen(double value, double startValue, double velocity);
    // The drawer's left edge; with reduced motion it shows only once fully open.
    Q_INVOKABLE static double drawerX(double value, double width, bool reduceMotion);

    // ---- operations -------------------------------------------------------------------------------
    Q_INVOKABLE void setLayoutMode(HomePageViewModel::LayoutMode mode);
    Q_INVOKABLE void setGridSize(HomePageViewModel::GridSize size);
    Q_INVOKABLE QString gridSizeLabelOf(HomePageViewModel::GridSize size) const;
    Q_INVOKABLE void dismissLocalOnlyBanner();
    Q_INVOKABLE void dismissWorkerBanner();
    Q_INVOKABLE void shuffleGreeting();
    // Runs every 60 s: a new four-hour period shows its own phrase again.
    Q_INVOKABLE void checkGreetingPeriod();
    // One status check at a time; a success changes the idle line. Outcome in `message`.
    Q_INVOKABLE void checkTobbinStatus();
    // The same check run by the page's own caller (the root's check, from QML): begin answers
    // false while one runs; finish takes its outcome (ran, or the localised failure).
    Q_INVOKABLE bool beginStatusCheck();
    Q_INVOKABLE void finishStatusCheck(bool ran, const QString &failure);
    // The title a target's page or pane shows.
    Q_INVOKABLE QString targetTitle(const QString &storageId) const;
    // Selects a target in the split layout and stores its id.
    Q_INVOKABLE void select(const QString &storageId);
    // The first wide build: the stored selection when it resolves and is not a private list.
    Q_INVOKABLE void restoreSelection();
    // Call on every build with a laid-out width: "restore" (done here), "collapse", "expand" or
    // "none", what the page does with an open list page as the window crosses the split width.
    Q_INVOKABLE HomePageViewModel::SplitStep followSplitLayout();
    // Pins or unpins; true when the list was pinned and the one-time guide is due.
    Q_INVOKABLE bool togglePinned(const QString &listId);
    Q_INVOKABLE void markPinGuideSeen();
    Q_INVOKABLE void toggleCollapsed(const QString &listId);
    // Whether opening, printing or sharing the list asks for its passcode first.
    Q_INVOKABLE bool needsPasscode(const QString &listId) const;
    Q_INVOKABLE QString listName(const QString &listId) const;
    // The list target an app link asks for: a list's id, or "smart_list:" and the supervisor's list,
    // Today or Important; "" for an id that names no list.
    Q_INVOKABLE QString linkedListTarget(const QString &linked) const;
    // Prints the list's open todos, or says in `message` that there is nothing to print.
    Q_INVOKABLE void printList(const QString &listId);
    // The live todos of a list (what the delete confirmation counts), and the deletion itself.
    Q_INVOKABLE int todoCountInList(const QString &listId) const;
    Q_INVOKABLE bool deleteList(const QString &listId);
    // The lists a todo may move into: {id, name} of every named list, in order.
    Q_INVOKABLE QVariantList moveOptions() const;

    // ---- dragging an expanded list to a new place (ReorderDrag) ----------------------------------
    // Moves the expanded list at `from` to `place` (a place as ReorderDrag reports it); false when
    // nothing moved.
    Q_INVOKABLE bool moveList(int from, int place);

signals:
    void listsChanged();
    void workersChanged();
    void settingsChanged();
    void accountChanged();
    void todosChanged();
    void layoutChanged();
    void figuresChanged();
    void greetingChanged();
    void selectionChanged();
    void checkingStatusChanged();
    // An outcome for the page's snack bar.
    void message(const QString &text);

private:
    GridMetrics metrics() const;
    const AppLocalizations &texts() const;
    // Emits figuresChanged once; a todo change that leaves the figures and phrases as they were
    // (`onlyWhenChanged`) emits nothing, as no binding of the page would change.
    void refreshFigures(bool onlyWhenChanged = false);
    // One todo changed: the tally follows it, and the page hears of it only when a figure moved.
    void followTodo(const QString &id);
    void emitFiguresIfMoved(const HomeFigures &before);
    void countFigures();
    void settleFigures() const;
    // The shipped phrases at once, the server copy after the first frame. True when the phrases
    // shown changed now (the caller emits).
    bool ensureMutteringsLoaded();
    static QCoro::Task<> loadRemoteMutterings(QPointer<HomePageViewModel> self,
                                              std::shared_ptr<TobbinMutteringsRemoteStore> store, QString languageCode,
                                              int generation);
    static QCoro::Task<> runStatusCheck(QPointer<HomePageViewModel> self, StatusCheck check);
    void dropUnresolvableSelection();
    // `unchanged`: the input counts in no todo's share, so only the clock can move the figures.
    enum class Counts { recount, unchanged };
    void followInputs(Counts counts = Counts::recount);

    QPointer<SettingsController> m_settings;
    QPointer<ListsController> m_listStore;
    SettingsFollower m_listsFollower;
    QPointer<TobbinWorkersController> m_workers;
    SettingsFollower m_workersFollower;
    QPointer<TodoController> m_todos;
    SettingsFollower m_settingsFollower;
    SettingsFollower m_windowFollower;  // the recent window, which the figures are counted by
    QPointer<AccountController> m_account;
    SettingsFollower m_accountFollower;
    QList<QMetaObject::Connection> m_todosConnections;
    std::shared_ptr<Clock> m_clock = Clock::system();
    std::shared_ptr<TobbinMutteringsRemoteStore> m_mutteringsStore;
    StatusCheck m_statusCheck;
    double m_windowWidth = 0;
    bool m_building = false;
    // Set while building when the figures have not been counted with the inputs as they are.
    bool m_figuresStale = false;
    HomeFigures m_figures;
    HomeFigureTally m_tally;
    QTimer m_greetingTimer;
    std::int64_t m_greetingPeriod = 0;
    std::int64_t m_greetingNonce = 0;
    bool m_checkingStatus = false;
    QStringList m_mutterings;
    std::optional<QString> m_mutteringsLanguage;
    int m_mutteringsGeneration = 0;
    int m_mutteringSalt = 0;
    std::optional<QString> m_selection;  // storage id
    SplitLayoutFollower m_splitFollower;
};
