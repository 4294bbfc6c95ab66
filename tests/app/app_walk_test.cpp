#include "app/app_walk_support.h"
#include "app/qml_engine_setup.h"
#include "app/root_fixture.h"
#include "app/startup_gate.h"
#include "application/state/cold_archive_controller.h"
#include "application/state/mailbox_controller.h"
#include "application/state/screen_services.h"
#include "core/app_page.h"
#include "features/todos/workers/tobbin_codex_log.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_state.h"
#include "platform/notifications/todo_reminder_policy.h"
#include "support/qml_screen_support.h"

#include <QtCore/QFile>
#include <QtCore/QPointer>
#include <QtCore/QRegularExpression>
#include <QtGui/QFontMetricsF>
#include <QtQml/QQmlApplicationEngine>
#include <QtQml/QQmlContext>
#include <QtQml/QQmlExpression>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

// The whole app walked: the real root with Main.qml over a seeded store, every page, sheet and
// dialog a user can reach opened through the window's own openers, in each language and in a
// light and the night scheme, and once more at the largest text scale. A step fails on any warning
// or error Qt logs and on any button or menu item in view that does nothing; at the largest text
// scale also on any text cut or elided. With QUILLMERE_SCREENSHOT_DIR set, each step writes a
// picture (walk-<look>-<step>.png).

namespace {

struct WalkLook {
    AppLanguage language;
    AppColorSchemeId scheme;
    const char *name;
    double fontScale = 1.0;
};

const WalkLook kLooks[] = {
    {AppLanguage::english, AppColorSchemeId::xilan, "EnglishLight"},
    {AppLanguage::english, AppColorSchemeId::night, "EnglishNight"},
    {AppLanguage::simplifiedChinese, AppColorSchemeId::sakura, "ChineseLight"},
    {AppLanguage::simplifiedChinese, AppColorSchemeId::night, "ChineseNight"},
    {AppLanguage::english, AppColorSchemeId::mint, "EnglishLargestText", AppTypography::maxFontScale},
};

// Names a user typed with markup and "&" in them: a list's, a worker's and the supervisor's. They
// show as typed wherever they show.
const QString kMarkedList = u"<b>R&D</b> & Co"_s;
const QString kMarkedWorker = u"<i>Lab</i> & Co"_s;
const QString kMarkedSupervisor = u"<u>Q&A</u>"_s;
const QStringList kMarkedNames = {kMarkedList, kMarkedWorker, kMarkedSupervisor};

Instant seedDay(int day, int hour = 9) { return Instant::fromLocalFields(2025, 3, day, hour, 0, 0); }

class AppWalk : public RootFixture, public ::testing::WithParamInterface<WalkLook> {
protected:
    void SetUp() override {
        RootFixture::SetUp();
        StartupGate::setPreferences(nullptr);  // no tutorial over the pages
        start();
        seed();
        settings()->setLanguage(GetParam().language);
        settings()->setColorSchemeId(GetParam().scheme);
        settings()->setFontScale(GetParam().fontScale);
        settle();
    }
    void TearDown() override {
        RootFixture::TearDown();
        LocalizationState::instance()->setLocalizations(AppLocalizations::chinese());
        AppTheme::instance()->setFontScale(1.0);
    }

    // A few hundred todos over three lists, a private list and no list; supervisor todos in every
    // stage on two workers; mail; an archive.
    void seed() {
        const QStringList names = {u"Work"_s, u"Home"_s, u"Reading"_s, kMarkedList};
        for (const QString &name : names) ASSERT_TRUE(lists()->saveCategory(u"star"_s, name, {}, {}));
        ASSERT_TRUE(
            lists()->saveCategory(u"lock"_s, u"Diary"_s, {}, {.passwordHash = hashCategoryPassword(u"2468"_s)}));
        for (const TodoCategory &c : lists()->categories()) listIds.append(c.id);
        privateListId = listIds.constLast();
        for (int w = 0; w < 2; ++w) {
            const QString folder = dir.filePath(u"workspace%1"_s.arg(w));
            QDir().mkpath(folder);
            ASSERT_TRUE(workers()->upsertTobbinWorker(
                TobbinWorkerEdit{.name = w == 0 ? u"Desk"_s : kMarkedWorker, .workspacePath = folder}));
        }
        for (const TobbinWorker &worker : workers()->tobbinWorkers()) workerIds.append(worker.id);
        ASSERT_TRUE(settings()->setTobbinName(kMarkedSupervisor));
        ASSERT_EQ(workerIds.size(), 2);

        QList<Todo> seeded;
        for (int i = 0; i < 300; ++i) {
            Todo t;
            t.id = u"t%1"_s.arg(i);
            t.title = i % 2 ? u"Review chapter %1 notes"_s.arg(i) : u"整理第 %1 份周报"_s.arg(i);
            t.categoryId = i % 7 == 0 ? u"todo_cat_gone"_s : listIds[i % listIds.size()];
            t.status = i % 5 == 0 ? TodoStatus::completed : TodoStatus::pending;
            t.sortOrder = i;
            t.createdAt = seedDay(1 + i % 6);
            t.updatedAt = seedDay(1 + i % 7, 10);
            if (t.status == TodoStatus::completed) t.firstCompletedAt = t.updatedAt;
            if (i % 4 == 0) t.plannedDate = seedDay(1 + i % 28, 0);
            if (i % 9 == 0) t.reminderAt = seedDay(8, 8);
            if (i % 3 == 0) t.backgroundColorId = TodoController::backgroundColorIdForImportance(1 + i % 5);
            if (i % 6 == 0) t.subtasks = {{t.id + u"_a"_s, u"First step"_s, true}, {t.id + u"_b"_s, u"Next"_s, false}};
            if (i % 11 == 0) t.note = u"A note with **markdown** and a [link](https://example.com)."_s;
            seeded.append(t);
        }
        // The supervisor's todos, one per stage and then some.
        const QStringList stages = {u"waiting"_s, u"queued"_s,    u"running"_s,
                                    u"completed"_s, u"failed"_s, u"requiresAttention"_s};
        for (int i = 0; i < 24; ++i) {
            Todo t;
            t.id = u"s%1"_s.arg(i);
            t.title = u"Supervised task %1"_s.arg(i);
            t.categoryId = listIds[i % 3];
            t.isTobbinTask = true;
            t.sortOrder = 1000 + i;
            t.createdAt = seedDay(5);
            t.updatedAt = seedDay(7, 8);
            t.editTobbinFields().tobbinExecutionStatus = stages[i % stages.size()];
            t.editTobbinFields().tobbinTargetWorkerId = workerIds[i % 2];
            t.editTobbinFields().tobbinTargetWorkerName = i % 2 ? kMarkedWorker : u"Desk"_s;
            if (i % 6 != 0) t.editTobbinFields().tobbinQueuedAt = seedDay(6).toUtc();
            t.editTobbinFields().tobbinQueueOrder = i;
            if (i % 6 >= 2) t.editTobbinFields().tobbinExecutionStartedAt = seedDay(6, 10).toUtc();
            if (i % 6 >= 3) {
                t.editTobbinFields().tobbinExecutionEndedAt = seedDay(6, 11).toUtc();
                t.editTobbinFields().tobbinExecutionSummary = u"Updated 3 files and ran the tests."_s;
                t.editTobbinFields().tobbinExecutionReport = u"## Done\n- parser\n- tests"_s;
                t.editTobbinFields().tobbinExecutionRuns = {TobbinExecutionRun{
                    u"conv-%1"_s.arg(i), u"session-%1"_s.arg(i), *t.tobbinExecutionStatus(),
                    u"Refactored the parser."_s, seedDay(6, 11).toUtc(), u".tobbin/logs/%1.log"_s.arg(i), u"codex"_s}};
            }
            if (i == 8) {  // interrupted, waiting to continue
                t.editTobbinFields().tobbinPaused = true;
                t.editTobbinFields().tobbinResumeAvailable = true;
            }
            if (i == 14) t.editTobbinFields().tobbinInterruptRequestedAt = seedDay(6, 10).toUtc();
            if (i == 20) {
                t.editTobbinFields().tobbinSteerRequestedAt = seedDay(6, 10).toUtc();
                t.editTobbinFields().tobbinSteerNote = u"Use the new API"_s;
            }
            if (i % 6 == 3) {
                t.status = TodoStatus::completed;
                t.firstCompletedAt = seedDay(6, 11);
            }
            seeded.append(t);
        }
        todos()->restore(seeded);
        settle();

        runTask(root->mailboxController()->receiveAll(
            {SystemMailDraft{SystemMailTemplate::accountSignedIn, {{u"device"_s, u"Desk"_s}}, u"guest"_s},
             SystemMailDraft{SystemMailTemplate::accountSignedIn, {{u"device"_s, u"Laptop"_s}}, u"guest2"_s}}));
        QList<Todo> archived;
        for (int i = 0; i < 40; ++i) {
            Todo t;
            t.id = u"a%1"_s.arg(i);
            t.title = u"Archived todo %1"_s.arg(i);
            t.status = TodoStatus::archived;
            t.createdAt = Instant::fromLocalFields(2024, 12, 1);
            t.updatedAt = Instant::fromLocalFields(2025, 1, 2);
            t.firstCompletedAt = t.updatedAt;
            t.archivedAt = Instant::fromLocalFields(2025, 1, 10).addSeconds(-3600 * i);
            archived.append(t);
        }
        runTask(root->coldArchiveController()->upsertAll(archived));
    }

    // ---- the window ------------------------------------------------------------------------------
    void load() {
        QuillmereAppState::setInstance(root.get());
        engine = std::make_unique<QQmlApplicationEngine>();
        prepareQmlEngine(*engine);
        inertControls = std::make_unique<app_walk::InertControls>(*engine);
        engine->load(QUrl(u"qrc:/Quillmere/Main.qml"_s));
        ASSERT_EQ(engine->rootObjects().size(), 1);
        window = qobject_cast<QQuickWindow *>(engine->rootObjects().first());
        ASSERT_TRUE(window);
        stack = window->findChild<QQuickItem *>(u"pageStack"_s);
        ASSERT_TRUE(stack);
        home = current();
        ASSERT_TRUE(home && home->objectName() == u"homePage"_s);
        ASSERT_TRUE(waitUntil([&] { return window->isExposed(); }));
    }
    void unload() {
        closePopups();
        engine.reset();
        QuillmereAppState::setInstance(nullptr);
        settle();
    }

    QQuickItem *current() const { return stack->property("currentItem").value<QQuickItem *>(); }
    QQuickItem *item(const QString &name) const { return qml_screen::findVisibleItem(window->contentItem(), name); }
    QVariant evaluate(QObject *on, const QString &expression) {
        QQmlExpression e(qmlContext(on), on, expression);
        const QVariant value = e.evaluate();
        EXPECT_FALSE(e.hasError()) << expression.toStdString() << ": " << e.error().toString().toStdString();
        return value;
    }

    // Lets loaders, models and transitions finish, then lists what in view does nothing.
    void look(const QString &step) {
        problems.setStep(step);
        qml_screen::settle(120);
        for (const QString &control : inertControls->listUnder(window->contentItem()))
            if (!inert.contains(control)) inert.insert(control, step);
        if (GetParam().fontScale > 1)
            for (const QString &text : cutTextsAtRest())
                if (!cut.contains(text)) cut.insert(text, step);
        for (const QString &shown : app_walk::namesNotShownPlain(window->contentItem(), kMarkedNames))
            if (!notPlain.contains(shown)) notPlain.insert(shown, step);
        if (const QString dir = qml_screen::screenshotDir(); !dir.isEmpty()) {
            QString name = u"walk-%1-%2"_s.arg(QString::fromLatin1(GetParam().name), step);
            name.replace(QRegularExpression(u"[^A-Za-z0-9-]+"_s), u"-"_s);
            qml_screen::shoot(window, dir, name, 300);
        }
    }

    // At the largest text what sits beside text grows with it: a text to its size times the text
    // scale, an icon to its own times half as much.
    static void expectScaledText(const char *what, QQuickItem *text, int size) {
        ASSERT_TRUE(text) << what;
        EXPECT_EQ(text->property("font").value<QFont>().pixelSize(), AppTheme::instance()->font(size).pixelSize())
            << what << " keeps its size at the largest text";
    }
    static void expectScaledIcon(const char *what, QQuickItem *icon, int size) {
        ASSERT_TRUE(icon) << what;
        const double iconScale = 1 + (AppTheme::instance()->fontScale() - 1) / 2;
        EXPECT_EQ(icon->property("size").toInt(), qRound(size * iconScale)) << what << " keeps its size at the largest text";
    }

    // Texts cut or over one another that stay so once the view is at rest: on a loaded machine a
    // row may be looked at between two layout passes, with a text not yet given its width.
    QStringList cutTextsAtRest() {
        const auto now = [&] {
            QStringList found = qml_screen::cutTexts(window->contentItem());
            for (const QString &pair :
                 app_walk::overlappingTexts(window->contentItem(), AppTheme::instance()->iconFontFamily()))
                found.append(pair + u" (over one another)"_s);
            return found;
        };
        QStringList found = now();
        if (found.isEmpty()) return found;
        qml_screen::settle(400);
        const QStringList again = now();
        found.removeIf([&](const QString &text) { return !again.contains(text); });
        return found;
    }

    void openPage(AppPage::Kind kind, const QVariantMap &properties = {}) {
        problems.setStep(u"open "_s + QString::fromLatin1(QMetaEnum::fromType<AppPage::Kind>().valueToKey(kind)));
        QMetaObject::invokeMethod(window, "openPage", Q_ARG(int, kind), Q_ARG(QVariant, QVariant(properties)));
        waitUntil([&] { return !stack->property("busy").toBool(); });
    }
    void backHome() {
        closePopups();
        evaluate(stack, u"pop(null)"_s);
        ASSERT_TRUE(waitUntil([&] { return current() == home && !stack->property("busy").toBool(); }));
    }
    void back() {
        const int depth = stack->property("depth").toInt();
        evaluate(stack, u"pop()"_s);
        ASSERT_TRUE(waitUntil(
            [&] { return stack->property("depth").toInt() == depth - 1 && !stack->property("busy").toBool(); }));
    }
    // Resizes the window and waits for the pages to take the width: the home page crosses the split
    // width a frame later (a list page folds into its pane, or its selection opens as a page).
    void resizeWindow(int width) {
        int frames = 0;
        const QMetaObject::Connection counting =
            QObject::connect(window, &QQuickWindow::frameSwapped, [&] { ++frames; });
        window->resize(width, 760);
        EXPECT_TRUE(waitUntil([&] { return qRound(home->width()) == width && frames > 0; })) << width;
        QObject::disconnect(counting);
        QCoreApplication::processEvents();
        waitUntil([&] { return !stack->property("busy").toBool(); });
    }
    // Presses a button in view the way a click does: its clicked signal.
    void press(const QString &name) {
        QQuickItem *target = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (target = item(name)) != nullptr; })) << name.toStdString();
        problems.setStep(u"press "_s + name);
        QMetaObject::invokeMethod(target, "clicked");
        waitUntil([&] { return !stack->property("busy").toBool(); });
    }
    QList<QObject *> openPopups() const { return app_walk::openPopups(window); }
    void closePopups() { app_walk::closePopups(window); }
    // Opens a popup through `open`, looks at it and closes it again.
    void lookAtPopup(const QString &step, const std::function<void()> &open) {
        problems.setStep(step);
        open();
        EXPECT_TRUE(waitUntil([&] { return !openPopups().isEmpty(); })) << step.toStdString() << " opened nothing";
        look(step);
        closePopups();
    }

    // ---- the walk --------------------------------------------------------------------------------
    void walkHome() {
        resizeWindow(1100);
        look(u"home, wide"_s);
        if (GetParam().fontScale > 1) {
            QQuickItem *date = item(u"home-date"_s);
            QQuickItem *tile = item(u"list-"_s + listIds[0]);
            QQuickItem *count = item(u"home-tobbin-count-value"_s);
            ASSERT_TRUE(date && tile && count);
            expectScaledText("the home header's date", date, 13);
            expectScaledIcon("a list's icon", qml_screen::findVisibleItem(tile, u"list-icon"_s), 22);
            expectScaledIcon("the supervisor card's count icon", count->parentItem()->childItems().value(0),
                             18);
        }
        lookAtPopup(u"home list menu"_s, [&] {
            evaluate(home, u"openListMenu(this, \"%1\", false, false, false)"_s.arg(listIds[0]));
        });
        problems.setStep(u"drawer"_s);
        evaluate(home, u"openDrawer()"_s);
        waitUntil([&] { return home->property("drawerValue").toReal() == 1; });
        look(u"drawer"_s);
        if (GetParam().fontScale > 1) {
            QQuickItem *drawer = item(u"home-profile-drawer-scroll"_s);
            ASSERT_TRUE(drawer);
            EXPECT_GE(drawer->width(), 320 * GetParam().fontScale) << "the drawer at the largest text";
        }
        evaluate(home, u"closeDrawer()"_s);
        waitUntil([&] { return !home->property("drawerVisible").toBool(); });
        // The split layout's right pane.
        for (const QString &target : {u"tobbin"_s, u"cat:"_s + listIds[0], u"recentlyUpdated"_s}) {
            evaluate(home, u"openList(\"%1\")"_s.arg(target));
            look(u"split pane "_s + target);
        }
        lookAtPopup(u"private list passcode"_s,
                    [&] { evaluate(home, u"openList(\"cat:%1\")"_s.arg(privateListId)); });
        // The floating "Find Something" leads to the library.
        press(u"home-find-something"_s);
        EXPECT_EQ(current()->objectName(), u"todoLibraryPage"_s);
        backHome();
        if (GetParam().fontScale > 1) walkHomeWideAtTheLargestText();
        // Narrowed, the list open in the split pane becomes a page of its own: back to the home
        // page itself, which shows the greeting line only here.
        resizeWindow(380);
        backHome();
        look(u"home, narrow"_s);
        // Back to wide: the home page takes a pushed list into its pane once it has laid out again.
        resizeWindow(1100);
    }

    // A wide window at the largest text with both first-run banners: the lists pane grows with the
    // text, so that no word of a banner breaks inside and the lists keep room for two rows above
    // the floating button.
    void walkHomeWideAtTheLargestText() {
        window->resize(1400, 900);
        QQuickItem *localOnly = nullptr;
        QQuickItem *worker = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            localOnly = item(u"home-local-only-hint"_s);
            worker = item(u"home-tobbin-worker-hint"_s);
            return localOnly && worker && home->property("width").toReal() == 1400;
        }));
        look(u"home, 1400 wide"_s);
        for (QQuickItem *banner : {localOnly, worker}) {
            const QStringList broken = wordsBrokenInside(banner);
            EXPECT_TRUE(broken.isEmpty()) << banner->objectName().toStdString() << ": words broken inside: "
                                          << broken.join(u", "_s).toStdString();
        }
        QQuickItem *lists = item(u"home-scroll"_s);
        QQuickItem *find = item(u"home-find-something"_s);
        QQuickItem *tile = qml_screen::findVisibleItemStartingWith(lists, u"list-"_s);
        ASSERT_TRUE(lists && find && tile);
        const qreal room = find->mapToScene(QPointF(0, 0)).y() - lists->mapToScene(QPointF(0, 0)).y();
        EXPECT_GE(room, 2 * tile->height()) << "room for the lists above the floating button: " << room;
        window->resize(1100, 760);
        qml_screen::settle(300);
    }
    // The words of the texts under `from` that are wider than their text's line, so that the text
    // breaks them inside (words of Chinese characters, which break anywhere, aside).
    static QStringList wordsBrokenInside(QQuickItem *from) {
        QStringList out;
        const auto walk = [&](auto &self, QQuickItem *at) -> void {
            if (!at->isVisible()) return;
            if (at->inherits("QQuickText") && at->property("wrapMode").toInt() != 0) {
                const QFontMetricsF metrics(at->property("font").value<QFont>());
                for (const QString &word : at->property("text").toString().split(u' ', Qt::SkipEmptyParts)) {
                    const bool latin =
                        std::all_of(word.cbegin(), word.cend(), [](QChar c) { return c.unicode() < 0x2E80; });
                    if (latin && metrics.horizontalAdvance(word) > at->width() + 1) out.append(word);
                }
            }
            for (QQuickItem *child : at->childItems()) self(self, child);
        };
        walk(walk, from);
        return out;
    }

    void walkLists() {
        QStringList targets = {u"tobbin"_s, u"orphan"_s, u"today"_s, u"important"_s, u"recentlyUpdated"_s};
        for (const QString &id : listIds) targets.append(u"cat:"_s + id);
        for (const QString &target : targets) {
            openPage(AppPage::ListDetail, {{u"target"_s, target}});
            ASSERT_NE(current(), home) << target.toStdString();
            look(u"list "_s + target);
            if (item(u"list-more-button"_s))
                lookAtPopup(u"list menu "_s + target, [&] { press(u"list-more-button"_s); });
            QQuickItem *card = qml_screen::findVisibleItemStartingWith(current(), u"todo-menu-"_s);
            // The queue draws the list page's own card with its menu (the seeded todos are too old
            // for recently updated, which then shows its empty state).
            if (target == u"tobbin"_s) {
                EXPECT_TRUE(card) << target.toStdString();
                EXPECT_TRUE(qml_screen::findVisibleItemStartingWith(current(), u"todo-card-"_s));
            }
            if (card) {
                const QString name = card->objectName();
                lookAtPopup(u"card menu "_s + target, [&] { press(name); });
            }
            if (target == u"recentlyUpdated"_s)
                lookAtPopup(u"recent window menu"_s, [&] { press(u"recently-updated-window-button"_s); });
            backHome();
        }
        // Cards that show their subtasks build the rows in a loader of their own.
        settings()->setExpandTodoSubtasks(true);
        openPage(AppPage::ListDetail, {{u"target"_s, u"cat:"_s + listIds.first()}});
        look(u"list with subtasks shown"_s);
        EXPECT_NE(qml_screen::findVisibleItemStartingWith(current(), u"list-subtask-"_s), nullptr);
        backHome();
        settings()->setExpandTodoSubtasks(false);
        // Narrow, the list page alone.
        resizeWindow(380);
        openPage(AppPage::ListDetail, {{u"target"_s, u"tobbin"_s}});
        look(u"list tobbin, narrow"_s);
        backHome();
        resizeWindow(1100);
    }

    void walkEditorAndSheets() {
        problems.setStep(u"editor, new"_s);
        root->screenServices()->newTodo(listIds[0], {}, false, false);
        look(u"editor, new"_s);
        closePopups();
        problems.setStep(u"editor, existing"_s);
        root->screenServices()->editTodo(u"s3"_s);
        look(u"editor, existing"_s);
        closePopups();

        openPage(AppPage::Calendar);
        look(u"calendar"_s);
        lookAtPopup(u"daily report"_s, [&] { press(u"calendar-daily-report"_s); });
        lookAtPopup(u"daily report filter"_s, [&] {
            openPage(AppPage::Calendar);
            press(u"calendar-daily-report"_s);
            press(u"daily-report-filter"_s);
            press(u"daily-report-filter-category-dropdown"_s);
            EXPECT_TRUE(waitUntil([&] { return item(u"daily-report-filter-include-subtasks"_s) != nullptr; }));
            if (GetParam().fontScale > 1) {
                QObject *filter = window->findChild<QObject *>(u"daily-report-filter-dialog"_s);
                ASSERT_TRUE(filter);
                expectScaledText("the filter dialog's title", filter->property("header").value<QQuickItem *>(), 16);
            }
        });
        openPage(AppPage::SharePreview);
        look(u"poster"_s);
        closePopups();
        openPage(AppPage::Library);
        look(u"library"_s);
        if (GetParam().fontScale > 1) {
            QQuickItem *rail = item(u"todo-library-rail"_s);
            ASSERT_TRUE(rail);
            EXPECT_GE(rail->width(), 88 * GetParam().fontScale) << "the library's rail at the largest text";
        }
        backHome();
        openPage(AppPage::Search);
        look(u"search"_s);
        QQuickItem *field = item(u"list-search-field"_s);
        ASSERT_TRUE(field);
        field->setProperty("text", u"task"_s);
        QQuickItem *card = nullptr;
        EXPECT_TRUE(waitUntil([&] {
            return (card = qml_screen::findVisibleItemStartingWith(current(), u"todo-menu-"_s)) != nullptr;
        }));
        look(u"search results"_s);
        if (card) {
            const QString name = card->objectName();
            lookAtPopup(u"card menu search"_s, [&] { press(name); });
        }
        backHome();
        openPage(AppPage::ListEditor);
        look(u"list editor"_s);
        closePopups();
    }

    void walkSettings() {
        openPage(AppPage::Settings);
        look(u"settings"_s);
        lookAtPopup(u"archive"_s, [&] { press(u"settings-archived-entry"_s); });
        for (const QString &entry : {u"notifications-entry"_s, u"entry-appearance"_s, u"entry-workers"_s, u"entry-about"_s}) {
            press(u"settings-"_s + entry);
            EXPECT_NE(current()->objectName(), u"settingsPage"_s) << entry.toStdString() << " opened nothing";
            if (entry == u"entry-workers"_s) {
                EXPECT_EQ(current()->objectName(), u"tobbinSettingsPage"_s);
            }
            look(u"settings "_s + entry);
            if (entry == u"entry-appearance"_s) {
                evaluate(current(), u"openCustomPaletteEditor()"_s);
                waitUntil([&] { return !stack->property("busy").toBool(); });
                look(u"custom palette"_s);
                back();
            }
            if (entry == u"entry-about"_s) {
                press(u"about-help-feedback-entry"_s);
                look(u"help and feedback"_s);
                back();
            }
            if (current()->objectName() != u"settingsPage"_s) back();
        }
        backHome();
        openPage(AppPage::Appearance);
        look(u"appearance"_s);
        backHome();
        openPage(AppPage::SignIn);
        look(u"sign-in"_s);
        press(u"sync-login-email"_s);
        look(u"e-mail sign-in"_s);
        backHome();
        openPage(AppPage::Tutorial);
        look(u"tutorial"_s);
        backHome();
    }

    void walkSupervisor() {
        openPage(AppPage::TobbinSettings);
        look(u"worker settings"_s);
        // A worker card's own menu: its entries ("Self-check & fix") show as typed.
        lookAtPopup(u"worker menu"_s, [&] { press(u"tobbin-worker-menu"_s); });
        walkWorkerCardsNarrow();
        lookAtPopup(u"self-check"_s, [&] {
            QObject *sheet = current()->findChild<QObject *>(u"tobbin-worker-checks"_s);
            ASSERT_TRUE(sheet);
            QMetaObject::invokeMethod(sheet, "showTobbinWorkerChecks", Q_ARG(QString, workerIds[0]));
        });
        lookAtPopup(u"worker editor"_s, [&] { press(u"tobbin-add-worker"_s); });
        backHome();
        problems.setStep(u"log viewer"_s);
        bool opened = false;
        QMetaObject::invokeMethod(window, "openWorkerLogs", Q_RETURN_ARG(bool, opened), Q_ARG(QString, workerIds[0]));
        EXPECT_TRUE(opened);
        look(u"log viewer"_s);
        closePopups();
        problems.setStep(u"report sheet"_s);
        QMetaObject::invokeMethod(window, "openExecutionReport", Q_RETURN_ARG(bool, opened), Q_ARG(QString, u"s3"_s),
                                  Q_ARG(bool, true));
        EXPECT_TRUE(opened);
        look(u"report sheet"_s);
        closePopups();
        // A running task's card steers it ("Supervised task 2" runs), here among the search results.
        openPage(AppPage::Search);
        QQuickItem *field = item(u"list-search-field"_s);
        ASSERT_TRUE(field);
        field->setProperty("text", u"Supervised task 2"_s);
        lookAtPopup(u"steer"_s, [&] {
            press(u"todo-menu-s2"_s);
            press(u"todo-action-tobbinSteer"_s);
            EXPECT_TRUE(waitUntil([&] {
                for (QObject *popup : openPopups())
                    if (popup->objectName() == u"tobbin-steer-dialog"_s && popup->property("opened").toBool()) return true;
                return false;
            })) << "the card's steer dialog did not open";
        });
        backHome();
        walkHandOffFrom(u"search"_s);
        walkHandOffFrom(u"supervisor's list"_s);
        resizeWindow(380);
        walkHandOffFrom(u"search"_s, u", narrow"_s);
        resizeWindow(1100);
    }

    // A waiting supervisor's todo opened from the search results or from the supervisor's list: the
    // same editor either way, its hand-off row above the worker choice, and its worker settings
    // offering each worker's logs.
    void walkHandOffFrom(const QString &opener, const QString &where = {}) {
        const QString todoId = u"s6"_s;
        if (opener == u"search"_s) {
            openPage(AppPage::Search);
            QQuickItem *field = item(u"list-search-field"_s);
            ASSERT_TRUE(field);
            field->setProperty("text", u"Supervised task 6"_s);
        } else {
            openPage(AppPage::ListDetail, {{u"target"_s, u"tobbin"_s}});
        }
        QQuickItem *card = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (card = item(u"todo-card-"_s + todoId)) != nullptr; })) << opener.toStdString();
        problems.setStep(u"editor from "_s + opener);
        qml_screen::click(window, qml_screen::findVisibleItem(card, u"todo-title"_s));
        QQuickItem *handOff = nullptr;
        QQuickItem *manage = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            handOff = item(u"todo-editor-handoff-switch"_s);
            manage = item(u"tobbin-worker-manage-button"_s);
            return handOff && manage && openPopups().size() == 1 && openPopups().first()->property("opened").toBool();
        })) << opener.toStdString() << ": no editor with its worker choice";
        look(u"editor from "_s + opener + where);
        // The hand-off row, from its title to the switch, ends above the worker choice's row.
        for (QQuickItem *part : {handOff, item(u"todo-editor-handoff-help"_s)}) {
            ASSERT_TRUE(part);
            const QRectF drawn = part->mapRectToScene(QRectF(0, 0, part->width(), part->height()));
            const qreal manageTop = manage->mapToScene(QPointF(0, 0)).y();
            EXPECT_LE(drawn.bottom(), manageTop + 0.5)
                << opener.toStdString() << ": " << part->objectName().toStdString() << " reaches " << drawn.bottom()
                << ", the worker choice starts at " << manageTop;
        }
        press(u"tobbin-worker-manage-button"_s);
        problems.setStep(u"worker settings from the editor from "_s + opener + where);
        press(u"tobbin-worker-menu"_s);
        QQuickItem *logs = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (logs = item(u"tobbin-worker-menu-viewLogs"_s)) != nullptr; }));
        EXPECT_TRUE(logs->isEnabled()) << opener.toStdString() << ": the worker settings offer no logs";
        look(u"worker menu from the editor from "_s + opener + where);
        closePopups();
        backHome();
    }

    // The worker cards at the narrowest window in every look: a card's agent line and status wrap
    // there and must push what follows down, not run into it.
    void walkWorkerCardsNarrow() {
        resizeWindow(360);
        backHome();
        openPage(AppPage::TobbinSettings);
        look(u"worker settings, narrow"_s);
        for (const QString &id : workerIds) {
            QQuickItem *card = item(u"tobbin-worker-card-"_s + id);
            ASSERT_TRUE(card) << id.toStdString();
            const QStringList over = app_walk::overlappingTexts(card, AppTheme::instance()->iconFontFamily(), true);
            EXPECT_TRUE(over.isEmpty()) << "worker card " << id.toStdString() << ":\n"
                                        << over.join(u'\n').toStdString();
        }
        backHome();
        resizeWindow(1100);
        openPage(AppPage::TobbinSettings);
    }

    void walkMailAndAbout() {
        openPage(AppPage::Mailbox);
        look(u"mailbox"_s);
        if (QQuickItem *tile = qml_screen::findVisibleItemStartingWith(current(), u"mailbox-tile-"_s)) {
            const QString name = tile->objectName();
            lookAtPopup(u"mail"_s, [&] { press(name); });
        }
        backHome();
        openPage(AppPage::About);
        look(u"about"_s);
        backHome();
    }

    void walkAccount() {
        signIn();
        openPage(AppPage::Account);
        ASSERT_EQ(current()->objectName(), u"accountPage"_s);
        look(u"account"_s);
        backHome();
    }

    // Another start over the same data, found damaged in its file (a wrong header): the notice of
    // what was kept and where the damaged file is, over the home page, until its OK.
    void walkDamagedFileStart() {
        const QString path = dir.filePath(u"damaged/preferences.sqlite"_s);
        {
            auto file = PreferenceStore::openSqlite(path);
            for (const QString &key : prefs->keys())
                if (const auto value = prefs->value(key)) file->setValue(key, *value);
            runTask(file->flush());
        }
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.write("SQLite format 2");
        file.close();
        stop();
        {
            MessageCatcher logged;  // the damage found is a warning in the log
            prefs = PreferenceStore::openSqlite(path);
        }
        ASSERT_TRUE(prefs->recovery());
        start();
        load();
        ASSERT_FALSE(HasFatalFailure());
        problems.setStep(u"damaged data file notice"_s);
        EXPECT_TRUE(waitUntil([&] {
            const QList<QObject *> open = openPopups();
            return open.size() == 1 && open.first()->objectName() == u"data-file-notice"_s &&
                   open.first()->property("opened").toBool();
        })) << "the notice did not open";
        look(u"damaged data file notice"_s);
        press(u"data-file-notice-ok"_s);
        EXPECT_TRUE(waitUntil([&] { return openPopups().isEmpty(); }));
        unload();
    }

    app_walk::LoggedProblems problems;
    std::unique_ptr<QQmlApplicationEngine> engine;
    std::unique_ptr<app_walk::InertControls> inertControls;
    QQuickWindow *window = nullptr;
    QQuickItem *stack = nullptr;
    QQuickItem *home = nullptr;
    QStringList listIds;
    QString privateListId;
    QStringList workerIds;
    // Each control that does nothing, with the first step it was seen in.
    QMap<QString, QString> inert;
    // At the largest text scale: each text cut or elided, with the first step it was seen in.
    QMap<QString, QString> cut;
    // Each name shown as markup or with its "&" taken for a shortcut, with the first step it was seen in.
    QMap<QString, QString> notPlain;
};

// Controls the walk finds without an action whose mend is a screen's rework, not a line: the
// custom palette's preview draws sample buttons as real ones, and the sync interval's row is a
// pressable tile around its combo box. Each is left to that screen's rework; nothing else may join.
bool isKnownInert(const QString &control) {
    return (control.startsWith(u"DraftButton "_s)) || control.endsWith(u"'settings-sync-interval'"_s);
}

// Texts the screens cut at every text size, not only the largest: the brief's two-line preview of
// a report (the report opens in full), a list's title in the narrow app bar, the queue button's
// one-line label on its fixed-width button, and a todo card's one-line title and meta line beside
// a worker's tag on a narrow window (the editor shows them in full), and that tag itself past a
// quarter of the card (its tooltip names the worker in full). Nothing else may join.
bool isKnownCut(const QString &text) {
    static const QRegularExpression workerTag(u" in tobbin-worker-tag-[^ ]+ \\(elided\\)$"_s);
    return text.startsWith(u"tobbin-brief-text "_s) || text.startsWith(u"list-detail-title "_s) ||
           text.startsWith(u"tobbin-queue-action-label "_s) || text == u"todo-title (elided)"_s ||
           text == u"todo-meta-tail (elided)"_s || text.endsWith(u" in todo-meta-line (elided)"_s) ||
           workerTag.match(text).hasMatch();
}

}  // namespace

TEST_P(AppWalk, OpensEveryScreenWithoutWarningsOrDeadControls) {
    load();
    ASSERT_FALSE(HasFatalFailure());
    walkHome();
    walkLists();
    walkEditorAndSheets();
    walkSettings();
    walkSupervisor();
    walkMailAndAbout();
    walkAccount();
    unload();
    walkDamagedFileStart();
    EXPECT_EQ(problems.count(), 0) << problems.all().join(u'\n').toStdString();
    QStringList dead;
    for (auto it = inert.cbegin(); it != inert.cend(); ++it)
        if (!isKnownInert(it.key())) dead.append(it.key() + u" ("_s + it.value() + u')');
    EXPECT_TRUE(dead.isEmpty()) << "controls that do nothing:\n" << dead.join(u'\n').toStdString();
    QStringList cutTexts;
    for (auto it = cut.cbegin(); it != cut.cend(); ++it)
        if (!isKnownCut(it.key())) cutTexts.append(it.key() + u" ("_s + it.value() + u')');
    EXPECT_TRUE(cutTexts.isEmpty()) << "texts cut at the largest text scale:\n" << cutTexts.join(u'\n').toStdString();
    QStringList marked;
    for (auto it = notPlain.cbegin(); it != notPlain.cend(); ++it) marked.append(it.key() + u" ("_s + it.value() + u')');
    EXPECT_TRUE(marked.isEmpty()) << "names not shown as typed:\n" << marked.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Looks, AppWalk, ::testing::ValuesIn(kLooks),
                         [](const ::testing::TestParamInfo<WalkLook> &info) { return std::string(info.param.name); });

namespace {

// The editor, the settings pages, the run views and the poster, each wide and narrow and scrolled
// from top to bottom. At the largest text scale no text may be cut or lie over another, wide or
// narrow; with QUILLMERE_SCREENSHOT_DIR set each view is written as
// screens-<look>-<width>-<screen>[-<n>].png.
class AppWalkScreens : public AppWalk {
protected:
    void tour() {
        writeLogs();
        load();
        ASSERT_FALSE(HasFatalFailure());
        for (const int width : {1100, 360}) {
            resizeWindow(width);
            tourAt(width);
        }
        signIn();
        for (const int width : {1100, 360}) {
            resizeWindow(width);
            openPage(AppPage::Account);
            view(u"account"_s, width);
            backHome();
        }
        unload();
        EXPECT_EQ(problems.count(), 0) << problems.all().join(u'\n').toStdString();
        QStringList listed;
        for (auto it = cut.cbegin(); it != cut.cend(); ++it)
            if (!isKnownCut(it.key())) listed.append(it.key() + u" ("_s + it.value() + u')');
        EXPECT_TRUE(listed.isEmpty()) << "texts cut at the largest text scale:\n" << listed.join(u'\n').toStdString();
    }

    // Three sessions of the first worker, one of them over several rounds. The logs are Codex runs
    // and a worker's viewer lists only the runs of its own kind of agent, so the first worker
    // becomes a Codex worker.
    void writeLogs() {
        ASSERT_TRUE(workers()->upsertTobbinWorker(TobbinWorkerEdit{
            .agentProvider = TobbinAgentProvider::codex, .id = workerIds[0], .name = u"Desk"_s}));
        const QString ws = dir.filePath(u"workspace0"_s);
        const QDateTime day(QDate(2025, 3, 6), QTime(10, 0));
        writeCodexLog(ws, u"019a3c4d-77aa"_s, u"41.log"_s, u"Stream the importer"_s,
                      u"Reading the file whole ran out of memory."_s, day);
        writeCodexLog(ws, u"019a3c4d-77aa"_s, u"41-2.log"_s, u"Stream the importer\\n\\nKeep the old flag"_s,
                      u"## Done\\n\\n- `importer.cpp` streams records\\n- the flag stays until 2.4\\n\\nAll tests pass."_s,
                      day.addSecs(1200));
        writeCodexLog(ws, u"thread-88"_s, u"52.log"_s, u"Translate the help page"_s,
                      u"Translated and checked the links."_s, day.addSecs(600));
        writeCodexLog(ws, {}, u"60.log"_s, u"Tidy the changelog"_s, u"Merged the duplicate entries."_s,
                      day.addSecs(300));
    }

    void tourAt(int width) {
        // The editor: a new todo with More open, a todo with everything set, a supervised one.
        // A todo id, or none for a new one in the first list.
        for (const QString &todoId : {QString(), u"t0"_s, u"s3"_s}) {
            const QString screen = todoId.isEmpty() ? u"editor-new"_s
                                   : todoId == u"s3"_s ? u"editor-supervised"_s
                                                       : u"editor-existing"_s;
            problems.setStep(screen);
            if (todoId.isEmpty())
                root->screenServices()->newTodo(listIds[0], {}, false, false);
            else
                root->screenServices()->editTodo(todoId);
            ASSERT_TRUE(waitUntil([&] { return item(u"editor-more-toggle"_s) != nullptr; })) << screen.toStdString();
            evaluate(window, u"screens().rootEditor().editor.moreExpanded = true"_s);
            view(screen, width);
            // The sheet was last open at another width and for another kind of todo: its action
            // row still fits the window.
            for (const QString &button : {u"todo-save-button"_s, u"todo-save-button-outlined"_s})
                if (QQuickItem *save = item(button)) {
                    const QRectF onScreen = save->mapRectToScene(QRectF(0, 0, save->width(), save->height()));
                    EXPECT_TRUE(onScreen.left() >= 0 && onScreen.right() <= width + 0.5)
                        << screen.toStdString() << " at " << width << ": " << button.toStdString() << " spans "
                        << onScreen.left() << " to " << onScreen.right();
                }
            closePopups();
        }

        // Settings and each page it opens.
        openPage(AppPage::Settings);
        view(u"settings"_s, width);
        press(u"settings-archived-entry"_s);
        view(u"archive"_s, width);
        closePopups();
        press(u"settings-notifications-entry"_s);
        view(u"notifications"_s, width);
        back();
        press(u"settings-entry-appearance"_s);
        view(u"appearance"_s, width);
        evaluate(current(), u"openCustomPaletteEditor()"_s);
        waitUntil([&] { return !stack->property("busy").toBool(); });
        view(u"custom-palette"_s, width);
        back();
        back();
        press(u"settings-entry-workers"_s);
        view(u"worker-settings"_s, width);
        if (QObject *checks = current()->findChild<QObject *>(u"tobbin-worker-checks"_s)) {
            QMetaObject::invokeMethod(checks, "showTobbinWorkerChecks", Q_ARG(QString, workerIds[0]));
            waitUntil([&] { return !openPopups().isEmpty(); });
            view(u"self-check"_s, width);
            closePopups();
        }
        press(u"tobbin-add-worker"_s);
        view(u"worker-editor"_s, width);
        closePopups();
        back();
        press(u"settings-entry-about"_s);
        view(u"about"_s, width);
        press(u"about-help-feedback-entry"_s);
        view(u"help"_s, width);
        back();
        back();
        backHome();
        openPage(AppPage::SignIn);
        view(u"sign-in"_s, width);
        press(u"sync-login-email"_s);
        view(u"e-mail-sign-in"_s, width);
        backHome();

        // The run views and the poster.
        problems.setStep(u"log viewer"_s);
        bool opened = false;
        QMetaObject::invokeMethod(window, "openWorkerLogs", Q_RETURN_ARG(bool, opened), Q_ARG(QString, workerIds[0]));
        EXPECT_TRUE(opened);
        // The written sessions, the newest one's rounds open: not the empty state.
        EXPECT_TRUE(waitUntil([&] {
            return evaluate(window, u"screens().rootLogViewer.logs.detailState"_s).toString() == u"rounds"_s;
        })) << evaluate(window, u"screens().rootLogViewer.logs.detailState"_s).toString().toStdString();
        EXPECT_EQ(evaluate(window, u"screens().rootLogViewer.logs.sessions.count"_s).toInt(), 3);
        view(u"log-viewer"_s, width);
        closePopups();
        problems.setStep(u"report"_s);
        QMetaObject::invokeMethod(window, "openExecutionReport", Q_RETURN_ARG(bool, opened), Q_ARG(QString, u"s3"_s),
                                  Q_ARG(bool, true));
        EXPECT_TRUE(opened);
        view(u"report"_s, width);
        closePopups();
        openPage(AppPage::SharePreview);
        view(u"poster"_s, width);
        closePopups();
        backHome();
    }

    // The view as it is, then scrolled down a screen at a time (at most three more).
    void view(const QString &screen, int width) {
        problems.setStep(screen);
        qml_screen::settle(200);
        QQuickItem *scroller = scrollerInView();
        const auto end = [&] {
            return scroller->property("originY").toReal() + scroller->property("contentHeight").toReal() -
                   scroller->height();
        };
        const QString where = u"%1 at %2"_s.arg(screen).arg(width);
        for (int shot = 0;; ++shot) {
            if (GetParam().fontScale > 1)
                for (const QString &text : cutTextsAtRest())
                    if (!cut.contains(text)) cut.insert(text, where);
            if (const QString folder = qml_screen::screenshotDir(); !folder.isEmpty())
                qml_screen::shoot(window, folder,
                                  u"screens-%1-%2-%3%4"_s.arg(QString::fromLatin1(GetParam().name))
                                      .arg(width)
                                      .arg(screen)
                                      .arg(shot ? u"-%1"_s.arg(shot + 1) : QString()),
                                  100);
            if (!scroller || shot == 3 || scroller->property("contentY").toReal() >= end() - 1) break;
            scroller->setProperty("contentY", std::min(end(), scroller->property("contentY").toReal() +
                                                                  scroller->height() * 0.8));
            qml_screen::settle(150);
        }
    }

    // The largest view that scrolls, in the topmost popup when one is open, else in the page.
    QQuickItem *scrollerInView() {
        QQuickItem *from = current();
        if (const QList<QObject *> popups = openPopups(); !popups.isEmpty())
            from = popups.constLast()->property("contentItem").value<QQuickItem *>();
        QQuickItem *best = nullptr;
        const auto walk = [&](auto &self, QQuickItem *item) -> void {
            if (!item || !item->isVisible()) return;
            if (item->inherits("QQuickFlickable") && item->height() > 100 &&
                item->property("contentHeight").toReal() > item->height() + 1 &&
                (!best || item->height() * item->width() > best->height() * best->width()))
                best = item;
            for (QQuickItem *child : item->childItems()) self(self, child);
        };
        walk(walk, from);
        return best;
    }
};

const WalkLook kLargestLooks[] = {
    {AppLanguage::english, AppColorSchemeId::mint, "EnglishLargestText", AppTypography::maxFontScale},
    {AppLanguage::simplifiedChinese, AppColorSchemeId::night, "ChineseNightLargestText", AppTypography::maxFontScale},
};

// The same tour in every look, for the pictures only:
//   QUILLMERE_SCREENSHOT_DIR=/tmp/shots xvfb-run -a -s "-screen 0 1400x900x24" build/tests/quillmere_tests
//   --gtest_also_run_disabled_tests --gtest_filter='*AppWalkScreenshots*'
class AppWalkScreenshots : public AppWalkScreens {};

const WalkLook kAllLooks[] = {
    {AppLanguage::english, AppColorSchemeId::xilan, "EnglishLight"},
    {AppLanguage::english, AppColorSchemeId::night, "EnglishNight"},
    {AppLanguage::simplifiedChinese, AppColorSchemeId::sakura, "ChineseLight"},
    {AppLanguage::simplifiedChinese, AppColorSchemeId::night, "ChineseNight"},
    {AppLanguage::english, AppColorSchemeId::mint, "EnglishLargestText", AppTypography::maxFontScale},
    {AppLanguage::simplifiedChinese, AppColorSchemeId::night, "ChineseNightLargestText", AppTypography::maxFontScale},
};

std::string lookName(const ::testing::TestParamInfo<WalkLook> &info) { return info.param.name; }

}  // namespace

TEST_P(AppWalkScreens, AtTheLargestTextScaleCutNoText) { tour(); }
INSTANTIATE_TEST_SUITE_P(Looks, AppWalkScreens, ::testing::ValuesIn(kLargestLooks), lookName);

TEST_P(AppWalkScreenshots, DISABLED_EveryLookWideAndNarrow) { tour(); }
INSTANTIATE_TEST_SUITE_P(Looks, AppWalkScreenshots, ::testing::ValuesIn(kAllLooks), lookName);

// The walk's own watch: a planted QML error is counted, and so is a button without a handler.
TEST(AppWalkWatch, CountsAPlantedQmlErrorAndADeadButton) {
    app_walk::LoggedProblems problems;
    QQmlEngine engine;
    engine.addImportPath(u"qrc:/"_s);
    app_walk::InertControls inertControls(engine);
    QQmlComponent component(&engine);
    component.setData(R"qml(
import QtQuick
import QtQuick.Controls
Item {
    width: 200; height: 200
    property int broken: missingName.length
    Button { objectName: "dead"; text: "Nothing" }
    Button { objectName: "alive"; y: 40; onClicked: parent.visible = true }
    Menu {
        id: menu
        MenuItem { objectName: "dead-entry"; text: "Nothing either" }
        MenuItem { objectName: "live-entry"; onTriggered: menu.close() }
    }
}
)qml",
                      QUrl(u"qrc:/PlantedError.qml"_s));
    problems.setStep(u"planted"_s);
    std::unique_ptr<QObject> made(component.create());
    ASSERT_TRUE(made) << component.errorString().toStdString();
    EXPECT_GT(problems.count(), 0);
    EXPECT_TRUE(problems.all().constFirst().startsWith(u"planted: "_s));

    auto *rootItem = qobject_cast<QQuickItem *>(made.get());
    const QStringList dead = inertControls.listUnder(rootItem);
    ASSERT_EQ(dead.size(), 1) << dead.join(u'\n').toStdString();
    EXPECT_TRUE(dead.constFirst().endsWith(u"'dead'"_s)) << dead.constFirst().toStdString();
    // A closed menu's items are out of view; each is judged as it would be once shown.
    QObject *menu = nullptr;
    for (QObject *o : made->findChildren<QObject *>())
        if (o->inherits("QQuickMenu")) menu = o;
    ASSERT_TRUE(menu);
    QQuickItem *deadEntry = nullptr, *liveEntry = nullptr;
    QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem *, deadEntry), Q_ARG(int, 0));
    QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem *, liveEntry), Q_ARG(int, 1));
    ASSERT_TRUE(deadEntry && liveEntry);
    EXPECT_TRUE(inertControls.isInert(deadEntry));
    EXPECT_FALSE(inertControls.isInert(liveEntry));
}

namespace {

// The todo card where it shows: the queue, recently updated with its window menu, the search
// results and a list holding supervisor todos, each wide and narrow with a card's menu open; then
// what reaches a todo from outside the page: a link to its list, a tapped reminder, the completion
// tip and "Added to" over an open page, the calendar's editor, and a fixed summary shown in the UI
// language. Fails as the walk does; with QUILLMERE_SCREENSHOT_DIR set each view is written as
// screens-<look>-<width>-cards-<screen>[-<n>].png.
class AppWalkCards : public AppWalkScreens {
protected:
    void cardWalk() {
        seedRelease();
        ASSERT_FALSE(HasFatalFailure());
        load();
        ASSERT_FALSE(HasFatalFailure());
        for (const int width : {1100, 360}) {
            resizeWindow(width);
            cardScreens(width);
            reachTodos(width);
        }
        unload();
        // A link and a reminder bring the window to the front, which the offscreen platform only
        // says it cannot do.
        QStringList logged = problems.all();
        logged.removeIf([](const QString &problem) { return problem.endsWith(u"This plugin does not support raise()"_s); });
        EXPECT_TRUE(logged.isEmpty()) << logged.join(u'\n').toStdString();
        QStringList dead;
        for (auto it = inert.cbegin(); it != inert.cend(); ++it)
            if (!isKnownInert(it.key())) dead.append(it.key() + u" ("_s + it.value() + u')');
        EXPECT_TRUE(dead.isEmpty()) << "controls that do nothing:\n" << dead.join(u'\n').toStdString();
    }

    // A list of the user's with supervisor todos in every stage beside plain ones, all changed
    // today, so that recently updated shows them too.
    void seedRelease() {
        ASSERT_TRUE(lists()->saveCategory(u"list_alt"_s, u"Release"_s, {}, {}));
        releaseId = lists()->categories().constLast().id;
        const auto add = [&](const QString &title, bool task, const QString &status = {},
                             const QString &summary = {}) {
            const std::optional<Todo> todo =
                todos()->create({.title = title, .categoryId = releaseId, .isTobbinTask = task});
            EXPECT_TRUE(todo);
            if (!todo) return QString();
            if (!status.isEmpty()) {
                TobbinExecutionUpdate update;
                update.targetWorkerId = workerIds[0];
                update.targetWorkerName = u"Desk"_s;
                todos()->setExecutionState(todo->id, status, summary, update);
            }
            return todo->id;
        };
        add(u"Draft the release notes"_s, true);
        add(u"Fix the flaky login test on the nightly runners before the freeze"_s, true, u"queued"_s);
        runningId = add(u"Migrate the build to the new toolchain"_s, true, u"running"_s);
        doneId = add(u"Translate the help pages"_s, true, u"completed"_s, u"执行完成"_s);
        add(u"Update the store screenshots"_s, true, u"failed"_s, u"执行失败：exit 1"_s);
        add(u"Buy cake for the launch"_s, false);
        const QString paid = add(u"Pay the hosting bill"_s, false);
        todos()->toggleCompleted(*todos()->todoById(paid));
        settle();
    }

    // Looks at the view as the tour does, and lists what in it does nothing.
    void see(const QString &screen, int width) {
        view(u"cards-"_s + screen, width);
        for (const QString &control : inertControls->listUnder(window->contentItem()))
            if (!inert.contains(control)) inert.insert(control, screen);
    }
    void openCardMenu(const QString &screen, const QString &todoId, int width) {
        QQuickItem *button = nullptr;
        if (todoId.isEmpty())
            waitUntil([&] { return (button = qml_screen::findVisibleItemStartingWith(current(), u"todo-menu-"_s)); });
        else
            waitUntil([&] { return (button = item(u"todo-menu-"_s + todoId)); });
        ASSERT_TRUE(button) << screen.toStdString();
        press(button->objectName());
        EXPECT_TRUE(waitUntil([&] { return !openPopups().isEmpty(); })) << screen.toStdString();
        see(screen, width);
        closePopups();
    }

    void cardScreens(int width) {
        openPage(AppPage::ListDetail, {{u"target"_s, u"tobbin"_s}});
        ASSERT_TRUE(waitUntil(
            [&] { return qml_screen::findVisibleItemStartingWith(current(), u"todo-card-"_s) != nullptr; }));
        see(u"queue"_s, width);
        backHome();

        openPage(AppPage::ListDetail, {{u"target"_s, u"recentlyUpdated"_s}});
        ASSERT_TRUE(waitUntil([&] { return item(u"todo-card-"_s + doneId) != nullptr; }));
        see(u"recently-updated"_s, width);
        openCardMenu(u"recently-updated-card-menu"_s, runningId, width);
        press(u"recently-updated-window-button"_s);
        EXPECT_TRUE(waitUntil([&] { return !openPopups().isEmpty(); }));
        see(u"recently-updated-window-menu"_s, width);
        closePopups();
        backHome();

        openPage(AppPage::Search);
        QQuickItem *field = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (field = item(u"list-search-field"_s)) != nullptr; }));
        field->setProperty("text", u"the"_s);
        ASSERT_TRUE(waitUntil([&] { return item(u"todo-card-"_s + runningId) != nullptr; }));
        see(u"search"_s, width);
        openCardMenu(u"search-card-menu"_s, runningId, width);
        backHome();

        openPage(AppPage::ListDetail, {{u"target"_s, u"cat:"_s + releaseId}});
        ASSERT_TRUE(waitUntil([&] { return item(u"todo-card-"_s + runningId) != nullptr; }));
        see(u"list-with-tasks"_s, width);
        openCardMenu(u"list-card-menu"_s, runningId, width);
        backHome();
    }

    void reachTodos(int width) {
        QObject *snackBar = window->findChild<QObject *>(u"windowSnackBar"_s);
        ASSERT_TRUE(snackBar);
        // The root's editor is made when first asked for.
        const auto editor = [&] { return window->findChild<QObject *>(u"rootEditor"_s); };
        const auto form = [&] { return editor() ? editor()->property("editor").value<QObject *>() : nullptr; };
        const auto editorOpen = [&] { return form() && form()->property("opened").toBool(); };
        // The view model stays open on what it showed last; the sheet is what closes.
        const auto editorShown = [&] { return editor() && editor()->property("visible").toBool(); };

        // A link opens its list; narrow, as a page of its own.
        problems.setStep(u"link"_s);
        links->send(QUrl(u"quillmere://list/"_s + releaseId));
        if (width < 720) {
            EXPECT_TRUE(waitUntil([&] {
                return current()->property("target").toString() == u"cat:"_s + releaseId &&
                       !stack->property("busy").toBool();
            }));
        } else {
            EXPECT_TRUE(waitUntil([&] { return !root->hasOpenListId() && !stack->property("busy").toBool(); }));
        }
        see(u"link"_s, width);

        // Over that page: a finished task's tip shows for 5 s in the window's bar.
        problems.setStep(u"completion tip"_s);
        QMetaObject::invokeMethod(root.get(), "tobbinCompletionTip", Q_ARG(QString, u"Translate the help pages"_s));
        EXPECT_TRUE(waitUntil([&] { return snackBar->property("text").toString() == u"Translate the help pages"_s; }));
        EXPECT_EQ(snackBar->property("duration").toInt(), 5000);
        see(u"completion-tip"_s, width);

        // A tapped reminder opens its todo in the editor over the page.
        problems.setStep(u"reminder"_s);
        ASSERT_TRUE(silentNotices);
        silentNotices->tap(todo_reminder_policy::reminderPayloadForTodo(runningId));
        ASSERT_TRUE(waitUntil(editorOpen));
        EXPECT_EQ(form()->property("editedTodoId").toString(), runningId);
        see(u"reminder-editor"_s, width);
        closePopups();
        waitUntil([&] { return !editorShown(); });
        backHome();

        // The floating "Find Something" leads to the library at every width.
        press(u"home-find-something"_s);
        EXPECT_EQ(current()->objectName(), u"todoLibraryPage"_s);
        see(u"library"_s, width);
        backHome();

        // A template's todo says where it went once saved.
        problems.setStep(u"added to"_s);
        root->screenServices()->addFromTemplate({{u"title"_s, u"Check the launch list"_s}, {u"subtaskTitles"_s, QStringList{}}});
        ASSERT_TRUE(waitUntil(editorOpen));
        QMetaObject::invokeMethod(form(), "save");
        EXPECT_TRUE(waitUntil([&] { return snackBar->property("text").toString().contains(u"「"_s); }))
            << snackBar->property("text").toString().toStdString();
        see(u"added-to"_s, width);

        // The calendar's editor is a card on a wide window, as from "New Todo".
        openPage(AppPage::Calendar);
        QPointer<QObject> calendar = window->findChild<QObject *>(u"calendarSheet"_s);
        ASSERT_TRUE(calendar);
        QMetaObject::invokeMethod(calendar, "createForSelectedDay");
        ASSERT_TRUE(waitUntil(editorOpen));
        EXPECT_EQ(editor()->property("cardOnWideScreen").toBool(), true);
        see(u"calendar-editor"_s, width);
        closePopups();
        waitUntil([&] { return calendar.isNull() && !editorShown(); });

        // A fixed summary stored in Chinese reads in the UI language; the stored text stays.
        problems.setStep(u"report"_s);
        bool opened = false;
        QMetaObject::invokeMethod(window, "openExecutionReport", Q_RETURN_ARG(bool, opened), Q_ARG(QString, doneId),
                                  Q_ARG(bool, true));
        EXPECT_TRUE(opened);
        const bool chinese = GetParam().language == AppLanguage::simplifiedChinese;
        const auto shows = [&](QQuickItem *under, const QString &text) {
            return qml_screen::findItemWhere(under, [&](QQuickItem *it) {
                       return it->isVisible() && it->property("text").toString().contains(text);
                   }) != nullptr;
        };
        // The report's text is built away from the UI thread and its body loads over the next
        // frames: look once the first run's body shows its summary, in the UI's language.
        const QString summary = chinese ? u"执行完成"_s : u"Done"_s;
        EXPECT_TRUE(waitUntil([&] {
            return qml_screen::findItemWhere(window->contentItem(), [&](QQuickItem *it) {
                       return it->objectName() == u"tobbin-report-block-body"_s && shows(it, summary);
                   }) != nullptr;
        }));
        see(u"report-fixed-summary"_s, width);
        EXPECT_EQ(shows(window->contentItem(), u"执行完成"_s), chinese);
        EXPECT_EQ(todos()->todoById(doneId)->tobbinExecutionSummary(), u"执行完成"_s);
        closePopups();
    }

    QString releaseId;
    QString runningId;
    QString doneId;
};

const WalkLook kCardWalkLooks[] = {
    {AppLanguage::english, AppColorSchemeId::xilan, "EnglishLight"},
    {AppLanguage::simplifiedChinese, AppColorSchemeId::night, "ChineseNight"},
};

// The card tour for the pictures, in both schemes and languages:
//   QUILLMERE_SCREENSHOT_DIR=/tmp/shots xvfb-run -a -s "-screen 0 1400x900x24" build/tests/quillmere_tests
//   --gtest_also_run_disabled_tests --gtest_filter='*AppWalkCardScreenshots*'
class AppWalkCardScreenshots : public AppWalkCards {};

}  // namespace

TEST_P(AppWalkCards, TheCardsScreensAndWhatReachesATodo) { cardWalk(); }
INSTANTIATE_TEST_SUITE_P(Looks, AppWalkCards, ::testing::ValuesIn(kCardWalkLooks), lookName);

TEST_P(AppWalkCardScreenshots, DISABLED_EveryLookWideAndNarrow) { cardWalk(); }
// The screen tour's looks at the usual text size (its first four).
INSTANTIATE_TEST_SUITE_P(Looks, AppWalkCardScreenshots, ::testing::ValuesIn(kAllLooks, kAllLooks + 4), lookName);
