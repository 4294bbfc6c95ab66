/*
 * Saves mailboxes through a preference store and loads them again, checking that owners stay
 * apart, that deletions are remembered, and that text which cannot be read fully is set aside
 * before a save replaces it. The round trip runs on a real file opened twice; the other cases use
 * a store in memory and plant or inspect the raw entry under the owner's key.
 */
#include "core/clock.h"
#include "data/local/mail_local_store.h"
#include "data/local/preference_salvage.h"
#include "data/local/preference_store.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace {
// Time and title are fixed, so two mails differ only by id and a loaded mailbox can be compared
// whole.
MailMessage mail(const char *id) {
    MailMessage m;
    m.id = QString::fromUtf8(id);
    m.createdAt = Instant::fromUtcFields(2025, 1, 1);
    m.title = QStringLiteral("T");
    return m;
}

}  // namespace

TEST(MailLocalStore, OneMailboxPerOwnerOnARealFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath("prefs.sqlite");
    const auto guest = MailboxData().receiveAll({mail("g")});
    const auto user = MailboxData().receiveAll({mail("u1"), mail("u2")}).deleteMails({"u2"});
    {
        // The block ends this store before the path is opened again, so the loads below go through
        // a second store.
        MailLocalStore store(PreferenceStore::openSqlite(path));
        runTask(store.save(MailLocalStore::kGuestOwnerId, guest));
        runTask(store.save("user-1", user));
    }
    auto prefs = PreferenceStore::openSqlite(path);
    MailLocalStore store(prefs);
    EXPECT_EQ(runTask(store.load(MailLocalStore::kGuestOwnerId)), guest);
    EXPECT_EQ(runTask(store.load("user-1")), user);
    // The key is spelled out instead of built with keyFor, so a changed prefix or guest id fails
    // here.
    EXPECT_TRUE(prefs->containsKey("mail.v1.__guest__"));
    EXPECT_TRUE(runTask(store.load("nobody")).isEmpty());
}

TEST(MailLocalStore, EmptyMailboxRemovesTheKeyButTombstonesKeepIt) {
    auto prefs = PreferenceStore::inMemory();
    MailLocalStore store(prefs);
    // No message is left, but the id stays in deletedIds, which is enough to keep the entry.
    const auto withTombstone = MailboxData().receiveAll({mail("a")}).deleteMails({"a"});
    runTask(store.save("o", withTombstone));
    EXPECT_TRUE(prefs->containsKey("mail.v1.o"));
    EXPECT_EQ(runTask(store.load("o")).deletedIds(), QStringList{"a"});
    runTask(store.save("o", MailboxData()));
    EXPECT_FALSE(prefs->containsKey("mail.v1.o"));
}

TEST(MailLocalStore, UnreadableMailboxLoadsEmptyAndSurvivesTheNextSave) {
    const QStringList damaged = {
        QStringLiteral("{\"messages\":[{\"id\":\"a\""),  // cut off
        QStringLiteral("[]"),                            // not an object
        QStringLiteral("\"text\""),
        QStringLiteral(R"({"messages":"none"})"),
        QStringLiteral(
            R"({"messages":[{"id":"a","createdAt":"2025-01-01T00:00:00Z","title":"kept"},{"id":"b","title":"no time"}]})"),
    };
    for (const QString &text : damaged) {
        auto prefs = PreferenceStore::inMemory();
        const QString key = MailLocalStore::keyFor("o");
        prefs->setString(key, text);
        MailLocalStore store(prefs, std::make_shared<FakeClock>(Instant::fromUtcFields(2025, 3, 7)));
        MessageCatcher catcher;
        const auto loaded = runTask(store.load("o"));
        // Loading the same damaged text twice must still leave one copy, as the count below
        // checks.
        runTask(store.load("o"));
        runTask(store.save("o", loaded.receiveAll({mail("new")})));
        const QStringList aside = keysKeptAside(*prefs, key);
        // Stops here on a wrong count, since aside[0] needs an element.
        ASSERT_EQ(aside.size(), 1) << text.toStdString();
        EXPECT_EQ(prefs->getString(aside[0])->toUtf8(), text.toUtf8());
        EXPECT_FALSE(catcher.messages().isEmpty());
    }
}

TEST(MailLocalStore, ReadableMailboxIsNotCopied) {
    auto prefs = PreferenceStore::inMemory();
    MailLocalStore store(prefs);
    // A missing messages field is readable, unlike the one of the wrong type above.
    for (const char *text : {"", R"({"messages":[]})", R"({"deletedIds":["a"]})"}) {
        prefs->setString(MailLocalStore::keyFor("o"), QString::fromUtf8(text));
        runTask(store.load("o"));
    }
    EXPECT_TRUE(keysKeptAside(*prefs, MailLocalStore::keyFor("o")).isEmpty());
}
