#include "app/app_walk_support.h"
#include "app/root_fixture.h"
#include "app/startup_gate.h"
#include "core/app_page.h"
#include "core/app_theme.h"
#include "domain/sync/sync_record.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_state.h"
#include "support/qml_screen_support.h"

#include <QtQml/QQmlApplicationEngine>
#include <QtQml/QQmlContext>
#include <QtQml/QQmlExpression>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

using namespace Qt::Literals::StringLiterals;

// The real window over a user's own data as it grows: a new profile's first todo, and a drag
// across a long list followed by a restart.

namespace app_walk_user_data_test {
namespace {

class AppWalkData : public RootFixture {
protected:
    void SetUp() override {
        RootFixture::SetUp();
        StartupGate::setPreferences(nullptr);  // no tutorial over the pages
    }
    void TearDown() override {
        closeWindow();
        RootFixture::TearDown();
        LocalizationState::instance()->setLocalizations(AppLocalizations::chinese());
    }

    void openWindow(int width, int height) {
        QuillmereAppState::setInstance(root.get());
        engine = std::make_unique<QQmlApplicationEngine>();
        window = app_walk::showMainWindow(*engine);
        ASSERT_TRUE(window);
        window->resize(width, height);
        stack = window->findChild<QQuickItem *>(u"pageStack"_s);
        ASSERT_TRUE(stack);
        ASSERT_TRUE(waitUntil([&] { return current() && current()->width() == width; }));
        ASSERT_TRUE(app_walk::activate(window));
    }
    void closeWindow() {
        if (engine) app_walk::closePopups(window);
        engine.reset();
        window = nullptr;
        QuillmereAppState::setInstance(nullptr);
    }
    // The app quits and starts again over the same store, the clock `seconds` on.
    void restart(int seconds) {
        closeWindow();
        stop();
        clock->advanceSeconds(seconds);
        start();
    }

    QQuickItem *current() const { return stack->property("currentItem").value<QQuickItem *>(); }
    QQuickItem *item(const QString &name) const { return qml_screen::findVisibleItem(window->contentItem(), name); }
    QQuickItem *waitFor(const QString &name) const {
        QQuickItem *found = nullptr;
        waitUntil([&] { return (found = item(name)) != nullptr; });
        return found;
    }
    void openPage(AppPage::Kind kind, const QVariantMap &properties = {}) {
        QMetaObject::invokeMethod(window, "openPage", Q_ARG(int, kind), Q_ARG(QVariant, QVariant(properties)));
        waitUntil([&] { return !stack->property("busy").toBool(); });
    }
    // Every text in view, and the names of the items that show the "new" tab.
    QStringList textsInView() const {
        QStringList out;
        const auto walk = [&](auto &self, QQuickItem *at) -> void {
            if (!at->isVisible() || at->opacity() == 0) return;
            if (at->inherits("QQuickText") || at->inherits("QQuickTextInput")) out.append(at->property("text").toString());
            for (QQuickItem *child : at->childItems()) self(self, child);
        };
        walk(walk, window->contentItem());
        return out;
    }
    int newTabsInView() const {
        int count = 0;
        for (QQuickItem *at : window->contentItem()->findChildren<QQuickItem *>())
            if (at->isVisible() && QString::fromLatin1(at->metaObject()->className()).startsWith(u"TodoCardNewBadge"_s))
                ++count;
        return count;
    }
    void shoot(const QString &name) const {
        if (const QString dir = qml_screen::screenshotDir(); !dir.isEmpty()) qml_screen::shoot(window, dir, name);
    }

    std::unique_ptr<QQmlApplicationEngine> engine;
    QQuickWindow *window = nullptr;
    QQuickItem *stack = nullptr;
};

class AppWalkNewProfile : public AppWalkData, public ::testing::WithParamInterface<AppLanguage> {};

}  // namespace

// A new profile, with no list yet: Ctrl+N, a title, Ctrl+Enter. The editor offers the built-in
// list under its name in the UI language, and the todo saved into it makes that list: the home
// page shows it (no "Other" list of orphans), and no screen names the list by its id.
TEST_P(AppWalkNewProfile, TheFirstTodoMakesItsList) {
    const bool chinese = GetParam() == AppLanguage::simplifiedChinese;
    const QString name = chinese ? u"任务"_s : u"Tasks"_s;
    start();
    settings()->setLanguage(GetParam());
    settle();
    ASSERT_TRUE(lists()->categories().isEmpty());
    ASSERT_TRUE(todos()->todos().isEmpty());
    app_walk::LoggedProblems problems;
    openWindow(1400, 900);
    ASSERT_TRUE(waitFor(u"home-empty-state"_s));

    QTest::keyClick(window, Qt::Key_N, Qt::ControlModifier);
    QQuickItem *title = waitFor(u"todo-title-field"_s);
    ASSERT_TRUE(title);
    ASSERT_TRUE(waitUntil([&] { return title->hasActiveFocus(); }));
    QQuickItem *listField = item(u"todo-editor-list-selector"_s);
    ASSERT_TRUE(listField);
    EXPECT_EQ(listField->property("displayText").toString(), name);
    qml_screen::typeText(window, u"Buy milk"_s);
    QTest::keyClick(window, Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return !item(u"todo-title-field"_s) && todos()->todos().size() == 1; }));

    const Todo saved = todos()->todos().first();
    EXPECT_EQ(saved.categoryId, u"todo_cat_work"_s);
    ASSERT_EQ(lists()->categories().size(), 1);
    EXPECT_EQ(lists()->categories().first().id, u"todo_cat_work"_s);
    EXPECT_EQ(lists()->categories().first().name, name);
    QQuickItem *tile = waitFor(u"list-todo_cat_work"_s);
    ASSERT_TRUE(tile);
    EXPECT_FALSE(item(u"home-other-list"_s));
    shoot(u"first-todo-home-"_s + (chinese ? u"zh"_s : u"en"_s));

    // Its card, in the list's pane, names the list.
    qml_screen::click(window, tile);
    QQuickItem *card = waitFor(u"todo-card-"_s + saved.id);
    ASSERT_TRUE(card);
    QQuickItem *meta = qml_screen::findVisibleItem(card, u"todo-meta-line"_s);
    ASSERT_TRUE(meta);
    QStringList metaTexts;
    for (QQuickItem *text : meta->childItems()) metaTexts.append(text->property("text").toString());
    EXPECT_TRUE(metaTexts.contains(name)) << metaTexts.join(u" | "_s).toStdString();
    for (const QString &text : textsInView()) EXPECT_FALSE(text.contains(u"todo_cat_work"_s)) << text.toStdString();
    shoot(u"first-todo-list-"_s + (chinese ? u"zh"_s : u"en"_s));
    EXPECT_EQ(problems.count(), 0) << problems.all().join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Languages, AppWalkNewProfile,
                         ::testing::Values(AppLanguage::english, AppLanguage::simplifiedChinese),
                         [](const auto &info) { return info.param == AppLanguage::english ? "en" : "zh"; });

// A signed-in user carries the first of 1,100 synced todos (some of them also in another list) to
// the end of the list. Only that todo is written and sent to the server; after a restart within a
// minute no card shows "new", the recently updated view stays empty and the todo is still last.
TEST_F(AppWalkData, ADragAcrossALongListWritesOnlyTheMovedTodoAndMakesNoneNew) {
    start();
    const QString user = signIn();
    ASSERT_TRUE(lists()->saveCategory(u"star"_s, u"Work"_s, {}, {}));
    ASSERT_TRUE(lists()->saveCategory(u"home"_s, u"Home"_s, {}, {}));
    const QString work = lists()->categories().first().id;
    const QString home = lists()->categories().last().id;
    constexpr int kCount = 1100;
    QList<Todo> many;
    for (int i = 0; i < kCount; ++i) {
        Todo todo;
        todo.id = u"long-%1"_s.arg(i);
        todo.title = u"Todo %1"_s.arg(i);
        todo.categoryId = work;
        if (i % 40 == 7) todo.categoryIds = {work, home};
        todo.sortOrder = i;
        todo.createdAt = clock->now().addSeconds(-3 * 3600);
        todo.updatedAt = todo.createdAt;
        many.append(todo);
    }
    todos()->restore(many);
    QStringList ids;
    for (const Todo &todo : many) ids.append(todo.id);
    todos()->markDirty(ids);
    runTask(root->persistTodos());
    // 1,100 todos up in one pass: under a loaded machine's load that took over half a minute.
    syncNow(120000);
    ASSERT_TRUE(outbox(u"todo"_s).isEmpty()) << outbox(u"todo"_s).size() << " still queued";
    // What the server holds, as another device of the user reads it: each todo's revision.
    OtherDevice other(emulator, user);
    const auto revisions = [&] {
        runTask(other.engine->synchronize(user));
        QHash<QString, std::int64_t> out;
        for (const SyncRecord &record : runTask(other.store->readRecords()))
            if (record.entityType == u"todo"_s) out.insert(record.recordId, record.revision);
        return out;
    };
    const QHash<QString, std::int64_t> sent = revisions();
    ASSERT_EQ(sent.size(), kCount);

    app_walk::LoggedProblems problems;
    openWindow(480, 900);
    openPage(AppPage::ListDetail, {{u"target"_s, u"cat:"_s + work}});
    QQuickItem *list = waitFor(u"list-detail-list"_s);
    QQuickItem *card = waitFor(u"todo-card-long-0"_s);
    ASSERT_TRUE(list && card);
    ASSERT_TRUE(waitUntil([&] { return !stack->property("busy").toBool() && list->property("atYBeginning").toBool(); }));
    const QPoint start = card->mapToScene(QPointF(card->width() / 2, card->height() / 2)).toPoint();
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, start);
    ASSERT_TRUE(waitUntil([&] { return item(u"todo-drag-proxy"_s) != nullptr; }, 10'000));
    // Down to the list's bottom edge, and held there while the list scrolls to its end.
    const QPoint edge = list->mapToScene(QPointF(list->width() / 2, list->height() - 2)).toPoint();
    for (int step = 1; step <= 8; ++step) {
        QTest::mouseMove(window, start + (edge - start) * step / 8);
        QTest::qWait(20);
    }
    ASSERT_TRUE(waitUntil([&] { return list->property("atYEnd").toBool(); }, 240'000));
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, edge);
    ASSERT_TRUE(waitUntil([&] { return todos()->todoById(u"long-0"_s)->sortOrder >= kCount; }));
    // One change goes up.
    runTask(root->persistTodos());
    syncNow();
    const QHash<QString, std::int64_t> resent = revisions();
    QStringList changed;
    for (auto it = resent.cbegin(); it != resent.cend(); ++it)
        if (it.value() != sent.value(it.key())) changed.append(it.key());
    EXPECT_EQ(changed, QStringList{u"long-0"_s});
    EXPECT_EQ(problems.count(), 0) << problems.all().join(u'\n').toStdString();

    restart(10);
    // Every todo but the moved one keeps its place value and time; the moved one keeps its own time.
    for (const Todo &before : many) {
        const Todo after = todos()->todoById(before.id).value();
        const bool moved = before.id == u"long-0"_s;
        ASSERT_EQ(after.updatedAt.microsSinceEpoch(), before.updatedAt.microsSinceEpoch() + (moved ? 1000 : 0))
            << before.id.toStdString();
        if (!moved) {
            ASSERT_EQ(after.sortOrder, before.sortOrder) << before.id.toStdString();
        }
        ASSERT_FALSE(todos()->isNewBadgeVisible(after)) << before.id.toStdString();
    }
    EXPECT_EQ(todos()->todoById(u"long-0"_s)->sortOrder, kCount);
    EXPECT_TRUE(outbox(u"todo"_s).isEmpty()) << outbox(u"todo"_s).join(u", "_s).toStdString();

    openWindow(480, 900);
    openPage(AppPage::ListDetail, {{u"target"_s, u"cat:"_s + work}});
    list = waitFor(u"list-detail-list"_s);
    ASSERT_TRUE(list && waitFor(u"todo-card-long-1"_s));
    EXPECT_EQ(newTabsInView(), 0);
    // End, as a user would, until the rows' heights are all known and the view rests at its end.
    ASSERT_TRUE(waitUntil([&] {
        QTest::keyClick(window, Qt::Key_End);
        return list->property("atYEnd").toBool() && item(u"todo-card-long-0"_s);
    }));
    EXPECT_EQ(newTabsInView(), 0);
    shoot(u"long-drag-after-restart"_s);
    QQmlExpression(qmlContext(stack), stack, u"pop(null)"_s).evaluate();
    ASSERT_TRUE(waitUntil([&] { return !stack->property("busy").toBool(); }));
    openPage(AppPage::ListDetail, {{u"target"_s, u"recentlyUpdated"_s}});
    EXPECT_TRUE(waitFor(u"recently-updated-empty"_s));
    shoot(u"long-drag-recently-updated"_s);
    EXPECT_EQ(problems.count(), 0) << problems.all().join(u'\n').toStdString();
}

// The supervisor's home card in each of the ten schemes, for a look by eye. Runs only when asked:
//   QUILLMERE_SCREENSHOT_DIR=/tmp/shots QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1400x900x24"
//   build/tests/quillmere_tests --gtest_filter='AppWalkData.Screenshots'
TEST_F(AppWalkData, Screenshots) {
    const QString dir = qml_screen::screenshotDir();
    if (dir.isEmpty()) GTEST_SKIP() << "set QUILLMERE_SCREENSHOT_DIR to save screenshots";
    start();
    openWindow(1400, 900);
    QQuickItem *card = waitFor(u"home-tobbin-list"_s);
    ASSERT_TRUE(card);
    for (const AppColorSchemeId id : allAppColorSchemeIds()) {
        settings()->setColorSchemeId(id);
        ASSERT_TRUE(waitUntil([&] { return AppTheme::instance()->palette() == settings()->palette(); }));
        qml_screen::settle(300);
        const QRectF box = card->mapRectToScene(QRectF(-8, -8, card->width() + 16, card->height() + 16));
        EXPECT_TRUE(window->grabWindow().copy(box.toRect()).save(dir + u"/tobbin-card-"_s + appColorSchemeIdName(id) + u".png"_s));
    }
}

}  // namespace app_walk_user_data_test
