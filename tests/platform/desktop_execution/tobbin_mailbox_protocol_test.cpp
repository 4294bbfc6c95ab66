/*
 * Pins down the text that the app and its worker exchange as task and result files, and the names
 * of the folders and flags around them. The first tests encode a task, read it back and feed the
 * decoder damaged text; expected values are mostly built with Qt's own Base64, so a mistake shared
 * by encoder and decoder does not cancel out. The later tests turn session ids into folder names
 * and back, and check which ids are refused before they become part of a path.
 */
#include "platform/desktop_execution/tobbin_mailbox_ids.h"
#include "platform/desktop_execution/tobbin_mailbox_protocol.h"
#include "platform/desktop_execution/tobbin_session_mailbox.h"
#include "core/app_error.h"

#include <gtest/gtest.h>

namespace {

QString b64(const QString &text) { return QString::fromLatin1(text.toUtf8().toBase64()); }

// A task with just the seven required keys in play, so a test sees exactly what an added optional
// field changes. The last date argument is in microseconds: 42000 comes out as the .042 of the
// encoded created_at.
TobbinMailboxTask plainTask() {
    TobbinMailboxTask t;
    t.taskId = QStringLiteral("1700000000001");
    t.title = QStringLiteral("Title");
    t.note = QString();
    t.category = QStringLiteral("Work");
    t.agentProvider = TobbinAgentProvider::codex;
    t.createdAt = Instant::fromUtcFields(2025, 3, 7, 9, 5, 3, 42000);
    return t;
}

// Takes what stands before the first '=' of each line, so the '=' padding that Base64 may leave at
// the end of a value does not matter. A value that spilled onto a second line would show up as an
// extra key.
QStringList keysOf(const QString &text) {
    QStringList keys;
    for (const QString &line : text.split('\n', Qt::SkipEmptyParts)) keys.append(line.section('=', 0, 0));
    return keys;
}

}  // namespace

TEST(TobbinMailboxProtocol, EncodesRequiredKeysInOrderAndOptionalOnesOnlyWhenSet) {
    const QString text = TobbinMailboxProtocol::encodeTask(plainTask());
    EXPECT_EQ(keysOf(text),
              (QStringList{"version", "task_id", "title", "note", "category", "agent_provider", "created_at"}));
    EXPECT_EQ(text.count('\n'), 7);
    EXPECT_TRUE(text.endsWith('\n'));
    EXPECT_TRUE(text.contains("created_at=" + b64("2025-03-07T09:05:03.042Z") + "\n"));
    EXPECT_TRUE(text.contains("agent_provider=" + b64("codex") + "\n"));

    TobbinMailboxTask full = plainTask();
    full.systemPrompt = "  be brief \n";
    full.resumeSessionId = "thread-1";
    full.conversationId = "conv-1";
    full.workerId = "w_1";
    const QString fullText = TobbinMailboxProtocol::encodeTask(full);
    EXPECT_EQ(keysOf(fullText).mid(7),
              (QStringList{"system_prompt", "resume_session_id", "conversation_id", "worker_id"}));
    EXPECT_TRUE(fullText.contains("system_prompt=" + b64("be brief") + "\n"));

    // A prompt of blanks is empty after trimming and is left out like the empty ids, so the count
    // stays at the seven required keys.
    TobbinMailboxTask blankPrompt = plainTask();
    blankPrompt.systemPrompt = " \t ";
    blankPrompt.resumeSessionId = "";
    blankPrompt.conversationId = "";
    EXPECT_EQ(keysOf(TobbinMailboxProtocol::encodeTask(blankPrompt)).size(), 7);
}

TEST(TobbinMailboxProtocol, ValuesWithLineBreaksEqualsAndChineseRoundTrip) {
    TobbinMailboxTask t = plainTask();
    t.title = "a=b\nc\r\n第二行 ✓";
    t.workerId = "w1";
    const auto map = TobbinMailboxProtocol::decodeMap(TobbinMailboxProtocol::encodeTask(t));
    EXPECT_EQ(map.value("title"), t.title);
    EXPECT_EQ(TobbinMailboxProtocol::decodeTaskWorkerId(TobbinMailboxProtocol::encodeTask(t)), "w1");
}

TEST(TobbinMailboxProtocol, TolerantDecoder) {
    const QString summary = "the whole summary, long enough to wrap";
    const QString enc = b64(summary);
    struct Case {
        const char *what;
        QString text;
        const char *key;
        // nullopt means that the key must be missing from the map, which is not the same as being
        // there with an empty value.
        std::optional<QString> expected;
    };
    // A value is gathered over lines until the next known key, then decoded; text that fails to
    // decode is kept as it stands. For the unknown key, the summary line YWI= is joined with
    // other= to YWI=other=, which is no Base64 because padding stands in its middle, so that
    // joined text is the result.
    const QList<Case> cases = {
        {"split over three lines with blanks inside",
         "summary=" + enc.left(8) + "\n  " + enc.mid(8, 10) + " \r\n" + enc.mid(18) + "\n", "summary", summary},
        {"blank lines do not end a value", "summary=" + enc.left(8) + "\n\n   \n" + enc.mid(8) + "\n", "summary",
         summary},
        {"raw text outside the alphabet stays raw", "report=not base64 at all!\n", "report",
         QString("not base64 at all!")},
        {"invalid UTF-8 stays raw", "report=" + QString::fromLatin1(QByteArray("\xff\xfe").toBase64()) + "\n", "report",
         QString::fromLatin1(QByteArray("\xff\xfe").toBase64())},
        {"a duplicate key keeps the last value", "status=" + b64("failed") + "\nstatus=" + b64("completed") + "\n",
         "status", QString("completed")},
        {"lines before the first key are ignored", "garbage\n=x\nstatus=" + b64("ok") + "\n", "status", QString("ok")},
        {"an unknown key is a continuation", "summary=" + b64("ab") + "\nother=" + "\n", "summary",
         QString(b64("ab") + "other=")},
        {"a key with a leading blank is no key", "summary=" + b64("x") + "\n status=" + b64("y") + "\n", "status",
         std::nullopt},
        {"a byte-order mark before a key hides it", QString(QChar(0xFEFF)) + "status=" + b64("y") + "\n", "status",
         std::nullopt},
        {"CR line ends split lines", "status=" + b64("a") + "\rsummary=" + b64("b"), "summary", QString("b")},
        {"an empty value", "status=\n", "status", QString("")},
    };
    for (const auto &c : cases) {
        const auto map = TobbinMailboxProtocol::decodeMap(c.text);
        const auto it = map.constFind(c.key);
        // Looks the key up instead of calling value(), since a missing key and an empty value
        // would both compare equal to an empty string.
        const std::optional<QString> got = it == map.cend() ? std::nullopt : std::optional<QString>(*it);
        EXPECT_EQ(got, c.expected) << c.what;
    }
}

TEST(TobbinMailboxProtocol, DecodeResultFields) {
    // No text at all reads as a failed result, while a status key that is present but empty stays
    // empty, as the next block shows.
    const TobbinMailboxResult empty = TobbinMailboxProtocol::decodeResult("");
    EXPECT_EQ(empty.taskId, "");
    EXPECT_EQ(empty.status, "failed");
    EXPECT_EQ(empty.summary, "");
    EXPECT_FALSE(empty.resumeAvailable);

    // The blanks around the values show which fields are trimmed: task id and report keep theirs,
    // the ids of conversation and worker lose them, and a session id of blanks counts as none.
    const QString text = TobbinMailboxProtocol::encodeMap({
        {"task_id", " 42 "},
        {"status", ""},
        {"report", " r "},
        {"log_path", "logs/42.log"},
        {"exit_code", "130"},
        {"finished_at", "2025-03-07T09:05:03Z"},
        {"session_id", "  "},
        {"conversation_id", " c1 "},
        {"worker_id", " w1 "},
        {"agent_provider", "Cursor"},
        {"interrupt_stage", " processTree "},
        {"resume_available", " 1 "},
    });
    const TobbinMailboxResult r = TobbinMailboxProtocol::decodeResult(text);
    EXPECT_EQ(r.taskId, " 42 ");
    EXPECT_EQ(r.status, "");
    EXPECT_EQ(r.report, " r ");
    EXPECT_EQ(r.exitCode, 130);
    EXPECT_EQ(r.finishedAt, Instant::fromUtcFields(2025, 3, 7, 9, 5, 3));
    EXPECT_EQ(r.sessionId, std::nullopt);
    EXPECT_EQ(r.conversationId, "c1");
    EXPECT_EQ(r.workerId, "w1");
    EXPECT_EQ(r.agentProvider, TobbinAgentProvider::cursorAgent);
    EXPECT_EQ(r.interruptStage, "processTree");
    EXPECT_TRUE(r.resumeAvailable);

    struct Flag {
        QString value;
        bool expected;
    };
    // "11" rules out a test for a leading 1 or for a non-zero number.
    for (const auto &f : QList<Flag>{{"0", false}, {"yes", false}, {"11", false}}) {
        EXPECT_EQ(TobbinMailboxProtocol::decodeResult(TobbinMailboxProtocol::encodeMap({{"resume_available", f.value}}))
                      .resumeAvailable,
                  f.expected)
            << f.value.toStdString();
    }
    EXPECT_EQ(TobbinMailboxProtocol::decodeResult(TobbinMailboxProtocol::encodeMap({{"agent_provider", "CURSOR"}}))
                  .agentProvider,
              std::nullopt);
    EXPECT_EQ(TobbinMailboxProtocol::decodeResult(TobbinMailboxProtocol::encodeMap({{"exit_code", "x1"}})).exitCode,
              std::nullopt);
}

TEST(TobbinSessionMailbox, SegmentsAndAddresses) {
    EXPECT_EQ(TobbinSessionMailbox::encodeSessionSegment(" abc "), "YWJj");
    EXPECT_EQ(TobbinSessionMailbox::decodeSessionSegment("YWJj"), "abc");
    // "ab" is "YWI=" in standard Base64: the "=" is dropped and restored on decoding.
    EXPECT_EQ(TobbinSessionMailbox::encodeSessionSegment("ab"), "YWI");
    EXPECT_EQ(TobbinSessionMailbox::decodeSessionSegment("YWI"), "ab");
    EXPECT_EQ(TobbinSessionMailbox::encodeSessionSegment("a"), "YQ");
    EXPECT_EQ(TobbinSessionMailbox::decodeSessionSegment("YQ"), "a");
    // Bytes that need the URL-safe alphabet.
    const QString odd = QString::fromUtf8("\xef\xbf\xbe?>");
    // Standard Base64 writes these five bytes as 77++Pz4=. The URL-safe alphabet replaces + with -
    // and / with _, and decoding has to undo that before the bytes come back.
    EXPECT_FALSE(TobbinSessionMailbox::encodeSessionSegment(odd).contains('/'));
    EXPECT_EQ(TobbinSessionMailbox::decodeSessionSegment(TobbinSessionMailbox::encodeSessionSegment(odd)), odd);
    // Folder names that are no Base64url of UTF-8 name themselves.
    for (const QString name : {"not base64!", "/w", "abcde", "_w"}) {
        // Each name fails for a different reason: characters outside the alphabet, the / of
        // standard Base64, a length of 4n+1 that no encoding has, and _w, which decodes to the
        // single byte 0xFF and is not UTF-8.
        EXPECT_EQ(TobbinSessionMailbox::decodeSessionSegment(" " + name + " "), name) << name.toStdString();
    }
    EXPECT_EQ(TobbinSessionMailbox::decodeSessionSegment("  "), "");

    const auto root = TobbinSessionMailbox::forWorkspace("/ws", std::nullopt);
    EXPECT_EQ(root.directoryPath(), "/ws/.tobbin");
    EXPECT_EQ(root.inboxPath(), "/ws/.tobbin/inbox");
    EXPECT_TRUE(root.isRoot());
    EXPECT_TRUE(TobbinSessionMailbox::forWorkspace("/ws", QString("  ")).isRoot());
    const auto session = TobbinSessionMailbox::forWorkspace("/ws", QString(" abc "));
    EXPECT_EQ(session.inboxPath(), "/ws/.tobbin/sessions/YWJj/inbox");
    EXPECT_EQ(session.sessionId(), "abc");
    EXPECT_EQ(TobbinSessionMailbox::interruptFlagName(" 12 "), "12.interrupt");
    EXPECT_EQ(TobbinSessionMailbox::steerFlagName("12"), "12.steer");
}

TEST(TobbinMailboxIds, RefusesIdsThatCouldLeaveTheirFolder) {
    // The Arabic-Indic digits at the end count as digits to a Unicode-aware test, so the check has
    // to be for ASCII 0 to 9.
    for (const QString bad : {"../x", "..\\x", "a/b", "%PATH%", "", "12a", "1 2", "١٢"}) {
        EXPECT_FALSE(TobbinMailboxIds::isValidTaskId(bad)) << bad.toStdString();
        EXPECT_THROW(TobbinMailboxIds::requireTaskId(bad), ArgumentError) << bad.toStdString();
    }
    // The id comes back trimmed, so a path must be built from the returned value and not from the
    // argument.
    EXPECT_EQ(TobbinMailboxIds::requireTaskId(" 1700000000001 "), "1700000000001");

    // 129 characters here and 128 below mark both sides of the length limit.
    for (const QString &bad : QStringList{"../x", "..\\x", "a/b", "%PATH%", "a b", QString(129, 'a')}) {
        EXPECT_FALSE(TobbinMailboxIds::isValidSessionId(bad)) << bad.toStdString();
        EXPECT_THROW(TobbinSessionMailbox::forWorkspace("/ws", bad), ArgumentError) << bad.toStdString();
    }
    for (const QString &good : QStringList{"thread_1.a:b-c", QString(128, 'a')})
        EXPECT_TRUE(TobbinMailboxIds::isValidSessionId(good));

    struct Worker {
        std::optional<QString> id;
        std::optional<QString> sanitized;
    };
    // A worker id that does not fit is dropped to nullopt instead of raising an error, unlike task
    // and session ids.
    for (const auto &w : QList<Worker>{{" w_1.a-B ", QString("w_1.a-B")},
                                       {"a b", std::nullopt},
                                       {"a/b", std::nullopt},
                                       {"%PATH%", std::nullopt},
                                       {"..\\x", std::nullopt},
                                       {"", std::nullopt},
                                       {std::nullopt, std::nullopt}}) {
        EXPECT_EQ(TobbinMailboxIds::sanitizedWorkerId(w.id), w.sanitized) << w.id.value_or("<none>").toStdString();
    }
}
