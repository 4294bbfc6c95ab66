/*
 * Checks how mail messages are read from and written to JSON, and how a mailbox receives, deletes,
 * marks and trims them. The small builders place messages at minute offsets from one fixed
 * instant, so an expected order can be read off the minutes. Mailbox operations return a mailbox
 * and leave the one they are called on unchanged; isSameAs checks that a call with nothing to do
 * hands back the same one. Deleted ids stay behind as tombstones, which is what stops receiveAll
 * from bringing a deleted mail back.
 */
#include "core/json/json_reader.h"
#include "domain/mail/mailbox_data.h"

#include <gtest/gtest.h>

namespace {
const Instant kBase = Instant::fromUtcFields(2025, 1, 1);

// The text must be valid JSON, because the parsed document is dereferenced without a check. Cases
// that should fail are therefore well-formed JSON with unusable content.
std::optional<MailMessage> readMail(const char *json) {
    const auto doc = JsonDocument::parse(QByteArray(json));
    return MailMessage::fromJson(doc->root());
}

// A read message gets kBase as its read time whatever its minute, so tests can tell a kept read
// time from a newly set one.
MailMessage mail(const QString &id, int minute, bool read = false) {
    MailMessage m;
    m.id = id;
    m.createdAt = kBase.addSeconds(60LL * minute);
    m.title = QStringLiteral("t");
    if (read) m.readAt = kBase;
    return m;
}

// Ids in the mailbox's own order, so one comparison checks both content and sorting.
QStringList ids(const MailboxData &box) {
    QStringList out;
    for (const auto &m : box.messages()) out << m.id;
    return out;
}

// n messages, minute i for message "m<i>", oldest first as built.
QList<MailMessage> many(
    int n, const std::function<bool(int)> &read = [](int) { return false; }) {
    QList<MailMessage> out;
    // Padding to three digits keeps text order equal to time order: i = 7 gives "m007" at minute
    // 7.
    for (int i = 0; i < n; ++i) out << mail(QStringLiteral("m%1").arg(i, 3, 10, QLatin1Char('0')), i, read(i));
    return out;
}
}  // namespace

TEST(MailMessage, ReadsOlderServerShapes) {
    const auto m = readMail(R"({"mailId":" s1 ","publishedAt":1700000000000,"content":" Hello "})");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->id, "s1");
    // The number counts milliseconds, so 1700000000000 becomes 1700000000000000 microseconds, held
    // as a local instant. The text form ending in Z below gives a UTC one.
    EXPECT_EQ(m->createdAt, Instant::fromMicrosLocal(1700000000000000));
    EXPECT_FALSE(m->createdAt.isUtc());
    EXPECT_EQ(m->body, "Hello");
    EXPECT_EQ(m->category, MailCategory::system);
    EXPECT_FALSE(m->readAt);

    // A null id counts as absent, so the next key is tried. An id of the wrong type instead makes
    // the message unusable, as the next test shows.
    const auto other = readMail(
        R"({"id":null,"messageId":"x","created_at":" 2025-01-01T00:00:00Z ","title":"T","read_at":1700000000000})");
    ASSERT_TRUE(other);
    EXPECT_EQ(other->id, "x");
    EXPECT_EQ(other->createdAt, kBase);
    EXPECT_EQ(other->readAt, Instant::fromMicrosLocal(1700000000000000));
}

// An unusable message gives an empty optional, not an exception. Blank title and body with an
// unknown template count as no content.
TEST(MailMessage, UnusableMessages) {
    for (
        const char *json : {
            R"("text")", R"([1])", R"(null)",
            R"({"id":"a","createdAt":"2025-01-01T00:00:00Z"})",                         // no template, title or body
            R"({"id":3,"mailId":"b","createdAt":"2025-01-01T00:00:00Z","title":"T"})",  // a bad id does not fall through
            R"({"id":"  ","createdAt":"2025-01-01T00:00:00Z","title":"T"})",
            R"({"id":"a","createdAt":"nonsense","title":"T"})", R"({"id":"a","createdAt":1.5,"title":"T"})",
            R"({"id":"a","createdAt":true,"title":"T"})",
            R"({"id":"a","createdAt":9223372036854775807,"title":"T"})",  // beyond any sane time
            R"({"id":"a","createdAt":"2025-01-01T00:00:00Z","created_at":"x"})",
            R"({"id":"a","createdAt":"2025-01-01T00:00:00Z","title":"  ","body":" ","template":"nope"})",
            R"({"id":"a","createdAt":"2025-01-01T00:00:00Z","body":5,"content":"x"})",  // a bad body does not fall through
        })
        EXPECT_FALSE(readMail(json)) << json;
}

TEST(MailMessage, CategoryTemplateParamsAndReadTime) {
    const auto m =
        readMail(R"({"id":"a","createdAt":"2025-01-01T00:00:00Z","template":" accountSignedIn ","category":" account ",
        "params":{"account":"Ann","n":3,"ok":true,"gone":null,"r":1.5,"list":[1,"x"]},"readAt":"garbage"})");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->mailTemplate, SystemMailTemplate::accountSignedIn);
    EXPECT_EQ(m->category, MailCategory::account);
    // Param values become text: 3 gives "3", and the list gives its compact JSON. The null entry
    // is left out.
    EXPECT_EQ(m->params,
              (MailParams{{"account", "Ann"}, {"n", "3"}, {"ok", "true"}, {"r", "1.5"}, {"list", R"([1,"x"])"}}));
    EXPECT_FALSE(m->readAt);  // an unreadable read time leaves the message usable and unread
    // Category names are case sensitive, so "Account" is unknown and falls back to system.
    EXPECT_EQ(readMail(R"({"id":"a","createdAt":"2025-01-01T00:00:00Z","title":"T","category":"Account"})")->category,
              MailCategory::system);
    EXPECT_TRUE(
        readMail(R"({"id":"a","createdAt":"2025-01-01T00:00:00Z","title":"T","params":[1]})")->params.isEmpty());
}

TEST(MailMessage, JsonRoundTripAndLocalId) {
    MailMessage m = mail("a", 1, true);
    m.mailTemplate = SystemMailTemplate::accountSignedIn;
    m.params = {{"account", "Ann"}};
    m.body = QStringLiteral("B");
    // Seven microseconds past a whole second, so the round trip exercises precision finer than
    // milliseconds.
    m.createdAt = Instant::fromMicrosLocal(kBase.microsSinceEpoch() + 7);
    const QJsonObject json = m.toJson();
    EXPECT_FALSE(json["createdAt"].toString().endsWith('Z'));
    EXPECT_EQ(MailMessage::fromJson(QJsonValue(json)), m);
    // Unset optional parts are left out of the JSON, not written as null.
    const QJsonObject bare = mail("b", 1).toJson();
    EXPECT_FALSE(bare.contains("params"));
    EXPECT_FALSE(bare.contains("template"));
    EXPECT_FALSE(bare.contains("readAt"));

    // The user id is trimmed; a blank one drops the last part together with its colon.
    EXPECT_EQ(MailMessage::localId(QStringLiteral(" u1 "), SystemMailTemplate::accountSignedIn),
              "local:accountSignedIn:u1");
    EXPECT_EQ(MailMessage::localId(QStringLiteral("  "), SystemMailTemplate::accountSignedIn), "local:accountSignedIn");
    EXPECT_EQ(mailCategoryForTemplate(SystemMailTemplate::accountSignedIn), MailCategory::account);
    EXPECT_FALSE(m.copyWith(kBase, true).readAt);
}

TEST(MailboxData, ReceiveSortsAndRefusesKnownIds) {
    const MailboxData empty;
    // Two mails in this batch share the id b. The first is kept, which is why b is later found at
    // minute 1, not 9.
    const auto box = empty.receiveAll({mail("b", 1), mail("a", 1), mail("c", 5), mail("b", 9)});
    EXPECT_EQ(ids(box), (QStringList{"c", "b", "a"}));  // newest first, equal times by id descending
    // A known id is refused even with a later time: it neither replaces the stored mail nor moves
    // it up.
    EXPECT_TRUE(box.receiveAll({mail("a", 20)}).isSameAs(box));
    EXPECT_TRUE(box.receiveAll({}).isSameAs(box));
    const auto deleted = box.deleteMails({"a"});
    EXPECT_TRUE(deleted.receiveAll({mail("a", 30)}).isSameAs(deleted));
    EXPECT_EQ(box.unreadCount(), 3);
    EXPECT_EQ(box.byId("b")->createdAt, kBase.addSeconds(60));
    EXPECT_FALSE(box.byId("zz"));
}

TEST(MailboxData, TrimToTwoHundredDropsReadMessagesFirst) {
    // Only the oldest is read: it goes.
    const MailboxData oneRead = MailboxData().receiveAll(many(200, [](int i) { return i == 0; }));
    ASSERT_EQ(oneRead.messages().size(), 200);
    // This makes 201 messages, one over the limit.
    const auto afterRead = oneRead.receiveAll({mail("new", 500)});
    EXPECT_EQ(afterRead.messages().size(), 200);
    EXPECT_FALSE(afterRead.byId("m000"));
    EXPECT_TRUE(afterRead.byId("m001"));

    // All unread: the oldest unread goes.
    const auto allUnread = MailboxData().receiveAll(many(200)).receiveAll({mail("new", 500)});
    EXPECT_FALSE(allUnread.byId("m000"));
    EXPECT_TRUE(allUnread.byId("new"));

    // A newer read message goes before an older unread one.
    const auto mixed = MailboxData()
                           .receiveAll(many(200, [](int i) { return i == 150; }))
                           .receiveAll({mail("x", 600), mail("y", 601)});
    // Two of the 202 messages must go: first the read m150, then the oldest unread, m000. That
    // leaves m001 as the oldest.
    EXPECT_FALSE(mixed.byId("m150"));
    EXPECT_FALSE(mixed.byId("m000"));
    EXPECT_TRUE(mixed.byId("m001"));

    // trimmedMailbox on its own: read ones oldest first, then unread ones.
    auto sorted = sortedMailbox(many(203, [](int i) { return i == 10 || i == 20; }));
    // Three of 203 must go: the read m010 and m020, then the unread m000. The list is newest
    // first, so m001 ends up last.
    const auto trimmed = trimmedMailbox(sorted);
    EXPECT_EQ(trimmed.size(), 200);
    EXPECT_EQ(trimmed.last().id, "m001");
}

TEST(MailboxData, DeletionsKeepTheLatest300Tombstones) {
    // 301 different messages, deleted one by one.
    QList<MailMessage> first = many(200), second;
    for (int i = 0; i < 101; ++i) second << mail(QStringLiteral("n%1").arg(i), 1000 + i);
    MailboxData box = MailboxData().receiveAll(first);
    QStringList order;
    for (const auto &m : first + second) {
        // The mailbox holds only 200 messages, so the second batch is received once the first has
        // been deleted. Received together, they would be trimmed and some ids could never be
        // deleted.
        if (m.id == "n0") box = box.receiveAll(second);
        box = box.deleteMails({m.id});
        order << m.id;
    }
    ASSERT_EQ(order.size(), 301);
    // The 301st tombstone pushes out the first, m000; the other 300 stay in order of deletion.
    EXPECT_EQ(box.deletedIds(), order.mid(1));
    EXPECT_TRUE(box.isEmpty());

    EXPECT_TRUE(box.deleteMails({"unknown"}).isSameAs(box));
    EXPECT_TRUE(box.deleteMails({}).isSameAs(box));
}

TEST(MailboxData, DeleteAddsOnlyPresentIdsWithoutRepeats) {
    const auto box = MailboxData().receiveAll({mail("a", 1), mail("b", 2), mail("c", 3)});
    // The call names a before c, but the tombstones follow the mailbox, where c (minute 3) stands
    // above a (minute 1).
    const auto out = box.deleteMails({"zz", "a", "c", "a"});
    EXPECT_EQ(ids(out), QStringList{"b"});
    EXPECT_EQ(out.deletedIds(), (QStringList{"c", "a"}));  // mailbox order
}

TEST(MailboxData, MarkReadAndClearRead) {
    const Instant now = kBase.addSeconds(999);
    const auto box = MailboxData().receiveAll({mail("a", 1), mail("b", 2, true)});
    // Nothing changes when the mail is already in the wanted state or the id is not there.
    EXPECT_TRUE(box.markRead("b", true, now).isSameAs(box));
    EXPECT_TRUE(box.markRead("a", false, now).isSameAs(box));
    EXPECT_TRUE(box.markRead("zz", true, now).isSameAs(box));
    const auto read = box.markRead("a", true, now);
    EXPECT_EQ(read.byId("a")->readAt, now);
    EXPECT_EQ(ids(read), ids(box));
    EXPECT_FALSE(box.markRead("b", false, now).byId("b")->readAt);

    const auto all = box.markAllRead(now);
    EXPECT_EQ(all.unreadCount(), 0);
    EXPECT_EQ(all.byId("b")->readAt, kBase);  // already read ones keep their time
    EXPECT_TRUE(all.markAllRead(now).isSameAs(all));

    // box still has only b marked as read, since markRead and markAllRead returned new mailboxes.
    // Clearing leaves a tombstone, just as deleting does.
    const auto cleared = box.clearRead();
    EXPECT_EQ(ids(cleared), QStringList{"a"});
    EXPECT_EQ(cleared.deletedIds(), QStringList{"b"});
    EXPECT_TRUE(cleared.clearRead().isSameAs(cleared));
    // A read and cleared server mail never comes back.
    EXPECT_TRUE(cleared.receiveAll({mail("b", 2)}).isSameAs(cleared));
}

TEST(MailboxData, JsonIsLenient) {
    const auto parse = [](const QByteArray &json) {
        const auto doc = JsonDocument::parse(json);
        return MailboxData::fromJson(doc->root());
    };
    EXPECT_TRUE(parse("[1,2]").isEmpty());
    EXPECT_TRUE(parse("null").deletedIds().isEmpty());
    // The entry "bad" has no creation time and is skipped without losing its neighbours. Among the
    // deleted ids, the blank one and the number are dropped.
    const auto box = parse(R"({"messages":[{"id":"a","createdAt":"2025-01-01T00:00:00Z","title":"A"},{"id":"bad"},
        {"id":"b","createdAt":"2025-01-02T00:00:00Z","title":"B"}],"deletedIds":[" a ","",3,"x"]})");
    EXPECT_EQ(ids(box), (QStringList{"b", "a"}));
    EXPECT_EQ(box.deletedIds(), (QStringList{"a", "x"}));  // tombstones do not remove messages on reading

    QByteArray big = R"({"messages":[)";
    // Creation times are one millisecond apart, so m249 is the newest and the limit cuts m0 to
    // m49.
    for (int i = 0; i < 250; ++i)
        big += QStringLiteral(R"({"id":"m%1","createdAt":%2,"title":"T"},)").arg(i).arg(1700000000000LL + i).toUtf8();
    big.chop(1);
    big += R"(],"deletedIds":[)";
    for (int i = 0; i < 350; ++i) big += QStringLiteral(R"("d%1",)").arg(i).toUtf8();
    big.chop(1);
    big += "]}";
    const auto capped = parse(big);
    EXPECT_EQ(capped.messages().size(), 200);
    EXPECT_EQ(capped.messages().first().id, "m249");
    EXPECT_EQ(capped.deletedIds().size(), 300);
    // Of 350 tombstones the last 300 stay, d50 to d349.
    EXPECT_EQ(capped.deletedIds().first(), "d50");

    const QJsonObject written = box.toJson();
    // The id a is both a message and a tombstone here, and both must survive the round trip.
    EXPECT_EQ(MailboxData::fromJson(QJsonValue(written)), box);
    EXPECT_FALSE(MailboxData().toJson().contains("deletedIds"));
    EXPECT_TRUE(MailboxData().toJson().contains("messages"));
}
