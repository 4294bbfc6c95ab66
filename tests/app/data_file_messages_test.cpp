#include "app/qml_engine_setup.h"
#include "app/root_fixture.h"
#include "app/startup_gate.h"
#include "application/state/data_file_status.h"
#include "data/local/todo_local_store.h"
#include "domain/todo/todo_category.h"
#include "l10n/app_localizations.h"
#include "support/qml_screen_support.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtQml/QQmlApplicationEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <csignal>
#include <sys/mount.h>
#include <sys/resource.h>

using namespace Qt::Literals::StringLiterals;

namespace data_file_messages_test {

// A folder whose disk can be filled up and given room again: a small tmpfs of its own where the
// test may mount one, else (without the right to mount) a limit on the size of every file the
// process writes, which the kernel refuses the same way.
class FillableFolder {
public:
    explicit FillableFolder(const QString &path) : m_path(path) {
        QDir().mkpath(path);
        m_mounted = ::mount("tmpfs", path.toUtf8().constData(), "tmpfs", 0, "size=4m") == 0;
    }
    ~FillableFolder() {
        makeRoom();
        if (m_mounted) ::umount2(m_path.toUtf8().constData(), MNT_DETACH);
    }
    bool mounted() const { return m_mounted; }

    void fill() {
        if (!m_mounted) {
            // Every write past the first byte of a file is refused, as by a full disk.
            ::signal(SIGXFSZ, SIG_IGN);
            ::getrlimit(RLIMIT_FSIZE, &m_limit);
            rlimit one = m_limit;
            one.rlim_cur = 1;
            ::setrlimit(RLIMIT_FSIZE, &one);
            m_filled = true;
            return;
        }
        // Down to the last byte: a few pages left would still take a small save.
        QFile filler(m_path + u"/filler"_s);
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        for (const int size : {64 * 1024, 4096, 1}) {
            const QByteArray block(size, 'x');
            while (filler.write(block) == size) {
            }
        }
        filler.close();
        m_filled = true;
    }
    void makeRoom() {
        if (!std::exchange(m_filled, false)) return;
        if (m_mounted)
            QFile::remove(m_path + u"/filler"_s);
        else
            ::setrlimit(RLIMIT_FSIZE, &m_limit);
    }

private:
    QString m_path;
    bool m_mounted = false;
    bool m_filled = false;
    rlimit m_limit{};
};

}  // namespace data_file_messages_test

struct DataFileLook {
    AppLanguage language;
    AppColorSchemeId scheme;
    const char *name;
};

// The window over a real root and a store on disk, in a language and a scheme, watching for QML
// warnings. With QUILLMERE_SCREENSHOT_DIR set, each message is written as a picture.
class DataFileWindow : public RootFixture, public ::testing::WithParamInterface<DataFileLook> {
protected:
    const AppLocalizations &texts() const {
        return GetParam().language == AppLanguage::english ? AppLocalizations::english() : AppLocalizations::chinese();
    }
    void startInLook() {
        start();
        settings()->setLanguage(GetParam().language);
        settings()->setColorSchemeId(GetParam().scheme);
        settle();
    }
    void shoot(const QString &what) {
        qml_screen::settle(200);
        if (const QString shots = qml_screen::screenshotDir(); !shots.isEmpty())
            qml_screen::shoot(window, shots, what + u"-"_s + QString::fromLatin1(GetParam().name));
    }

    void TearDown() override {
        engine.reset();
        QuillmereAppState::setInstance(nullptr);
        StartupGate::setPreferences(nullptr);
        RootFixture::TearDown();
    }
    void load() {
        QuillmereAppState::setInstance(root.get());
        engine = std::make_unique<QQmlApplicationEngine>();
        QObject::connect(engine.get(), &QQmlEngine::warnings, [&](const QList<QQmlError> &list) {
            for (const auto &e : list) warnings.append(e.toString());
        });
        prepareQmlEngine(*engine);
        engine->load(QUrl(u"qrc:/Quillmere/Main.qml"_s));
        ASSERT_EQ(engine->rootObjects().size(), 1);
        window = qobject_cast<QQuickWindow *>(engine->rootObjects().first());
        ASSERT_TRUE(window);
        ASSERT_TRUE(waitUntil([&] { return window->isExposed(); }));
    }
    QObject *openPopup(const QString &name) const {
        for (QObject *o : window->findChildren<QObject *>(name))
            if (o->inherits("QQuickPopup") && o->property("opened").toBool()) return o;
        return nullptr;
    }
    QQuickItem *item(const QString &name) const { return qml_screen::findVisibleItem(window->contentItem(), name); }

    std::unique_ptr<QQmlApplicationEngine> engine;
    QQuickWindow *window = nullptr;
    QStringList warnings;
};

// A user's file found damaged (here under a wrong header): the app starts with what it read, goes
// to the home page instead of the tutorial, and says what happened, what it kept and where the
// damaged file is, until the user closes the notice.
TEST_P(DataFileWindow, ADamagedFileOpensWithItsNoticeAndNoTutorial) {
    const QString path = dir.filePath(u"data/preferences.sqlite"_s);
    {
        auto before = PreferenceStore::openSqlite(path);
        TodoCategory work;
        work.id = u"1730000000000000"_s;
        work.name = u"Work"_s;
        before->setString(ListsController::Keys::todoCategories, QString::fromUtf8(encodeTodoCategoryList({work})));
        QList<Todo> seeded;
        for (int i = 0; i < 3; ++i) {
            Todo t;
            t.id = QString::number(1 + i);
            t.title = u"Kept %1"_s.arg(i);
            t.categoryId = work.id;
            t.createdAt = t.updatedAt = Instant::fromUtcFields(2025, 3, 1, 8);
            seeded.append(t);
        }
        before->setString(TodoLocalStore::kPreferenceKey, QString::fromUtf8(encodeTodoList(seeded)));
        runTask(before->flush());
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    file.write("SQLite format 2");
    file.close();

    MessageCatcher logged;
    prefs = PreferenceStore::openSqlite(path);
    ASSERT_TRUE(prefs->recovery());
    const QString copy = prefs->recovery()->damagedCopy;
    StartupGate::setPreferences(prefs);
    startInLook();
    load();
    ASSERT_FALSE(HasFatalFailure());

    QObject *notice = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (notice = openPopup(u"data-file-notice"_s)) != nullptr; }));
    EXPECT_EQ(window->findChild<StartupGate *>()->phase(), StartupGate::Phase::Home);
    EXPECT_EQ(todos()->todoCount(), 3);
    QQuickItem *text = item(u"data-file-notice-text"_s);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->property("text").toString(), DataFileStatus::recoveryTextFor(texts(), *prefs->recovery(), {3, 1}));
    EXPECT_TRUE(text->property("text").toString().contains(
        GetParam().language == AppLanguage::english ? u"todos: 3, lists: 1"_s : u"3 条待办、1 个清单"_s));
    EXPECT_EQ(item(u"data-file-notice-path"_s)->property("text").toString(), QDir::toNativeSeparators(copy));
    EXPECT_TRUE(QFile::exists(copy));
    shoot(u"data-file-notice"_s);
    window->resize(360, 760);
    shoot(u"data-file-notice-narrow"_s);

    QMetaObject::invokeMethod(item(u"data-file-notice-ok"_s), "clicked");
    ASSERT_TRUE(waitUntil([&] { return !root->dataFileStatus()->recoveryNoticeDue(); }));
    EXPECT_TRUE(waitUntil([&] { return window->findChildren<QObject *>(u"data-file-notice"_s).isEmpty(); }));
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(u'\n').toStdString();
}

// A full disk refuses the save of a new todo: the message bar says so and why, with Retry, and the
// todo stays; once there is room again the save lands by itself, the bar says so, and another start
// finds the todo.
TEST_P(DataFileWindow, AFullDiskSaysSoKeepsTheChangeAndSavesItOnceThereIsRoom) {
    using namespace data_file_messages_test;
    FillableFolder disk(dir.filePath(u"disk"_s));
    const QString path = dir.filePath(u"disk/preferences.sqlite"_s);
    prefs = PreferenceStore::openSqlite(path);
    startInLook();
    load();
    ASSERT_FALSE(HasFatalFailure());
    QQuickItem *bar = qml_screen::findItem(window->contentItem(), u"windowSnackBar"_s);
    ASSERT_TRUE(bar);

    MessageCatcher logged;  // each refused write is a warning
    disk.fill();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(todos()->create(TodoDraft{.title = u"Written on a full disk"_s}));
    const QString refused = DataFileStatus::saveFailureTextFor(texts(), PreferenceSaveFailure::noSpace);
    ASSERT_TRUE(waitUntil([&] { return bar->isVisible() && bar->property("text").toString() == refused; }))
        << bar->property("text").toString().toStdString();
    EXPECT_TRUE(refused.contains(texts().text(u"dataFileSaveNoSpace"_s)));
    EXPECT_EQ(prefs->saveFailure(), PreferenceSaveFailure::noSpace);
    EXPECT_TRUE(item(u"snackbar-action"_s)) << "Retry";
    EXPECT_EQ(titles(), QStringList{u"Written on a full disk"_s});
    shoot(u"data-file-save-failed"_s);

    disk.makeRoom();
    const QString saved = texts().text(u"dataFileSaved"_s);
    ASSERT_TRUE(waitUntil([&] { return bar->isVisible() && bar->property("text").toString() == saved; }))
        << bar->property("text").toString().toStdString();
    EXPECT_FALSE(prefs->saveFailure());
    shoot(u"data-file-saved"_s);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(u'\n').toStdString();

    engine.reset();
    stop();
    prefs.reset();
    auto reopened = PreferenceStore::openSqlite(path);
    QStringList stored;
    for (const Todo &todo : runTask(TodoLocalStore(reopened).load())) stored << todo.title;
    EXPECT_EQ(stored, QStringList{u"Written on a full disk"_s});
}

INSTANTIATE_TEST_SUITE_P(Looks, DataFileWindow,
                         ::testing::Values(DataFileLook{AppLanguage::english, AppColorSchemeId::xilan, "EnglishLight"},
                                           DataFileLook{AppLanguage::english, AppColorSchemeId::night, "EnglishNight"},
                                           DataFileLook{AppLanguage::simplifiedChinese, AppColorSchemeId::sakura,
                                                        "ChineseLight"},
                                           DataFileLook{AppLanguage::simplifiedChinese, AppColorSchemeId::night,
                                                        "ChineseNight"}),
                         [](const ::testing::TestParamInfo<DataFileLook> &info) { return std::string(info.param.name); });
