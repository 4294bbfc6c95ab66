/*
 * Checks that texts the app has stored in Chinese are shown in the language of the UI without
 * changing what users or agents wrote. The first test gathers fixed texts from the app's
 * constants, from sample sentences and from the worker script, and expects no Han character in
 * their English form and no change at all in Chinese. The second compares exact results, above all
 * for the names and reasons embedded in a sentence. Both go through storedTextForDisplay.
 */
#include "application/state/todo_controller.h"
#include "application/supervisor/tobbin_dispatch.h"
#include "domain/tobbin/tobbin_execution_summary.h"
#include "domain/tobbin/tobbin_queue.h"
#include "domain/todo/todo_category.h"
#include "l10n/app_localizations.h"
#include "l10n/stored_texts.h"

#include <QtCore/QFile>
#include <QtCore/QRegularExpression>

#include <gtest/gtest.h>

namespace {

bool hasHan(const QString &text) {
    // Matches ideographs only; punctuation such as 「 does not count as Han.
    static const QRegularExpression han(QStringLiteral("\\p{Han}"));
    return han.match(text).hasMatch();
}

QString english(const QString &stored) { return l10n::storedTextForDisplay(AppLocalizations::english(), stored); }

// The fixed summaries the worker script writes, read from the script itself so a new one is caught.
QStringList scriptSummaries() {
    // The path points into the source tree, so the script is read as it stands there and the test
    // needs those sources at run time.
    QFile script(QStringLiteral(QUILLMERE_SOURCE_DIR "/assets/tobbin/tobbin-worker.ps1"));
    // An empty list stands for a script that could not be opened; the caller asserts that the list
    // is not empty.
    if (!script.open(QIODevice::ReadOnly)) return {};
    const QString text = QString::fromUtf8(script.readAll());
    // Takes only a plain single-quoted literal that ends its line: $summary = 'done' gives done,
    // while a literal followed by + $reason is skipped. MultilineOption lets $ match at each line
    // end instead of only at the end of the script.
    static const QRegularExpression literal(QStringLiteral("\\$summary = '([^']*)'\\s*$"),
                                            QRegularExpression::MultilineOption);
    QStringList out;
    for (auto it = literal.globalMatch(text); it.hasNext();) out << it.next().captured(1);
    return out;
}

}  // namespace

TEST(StoredTexts, EveryFixedTextTheAppStoresShowsInEnglish) {
    // Names and reasons filled into these samples, such as Desk and exit 1, are free of Han
    // characters. They are carried over as they are, so a Chinese name here would fail the check
    // even with a correct translation.
    QStringList stored{TodoListGroup::kDefaultName,
                       TodoListGroup::kCompletedName,
                       TodoController::kQueuedCompletedByHandSummary,
                       TodoController::kStoppedQueueSummary,
                       TodoController::kRequeueResumeSummary,
                       TodoController::kRequeueSummary,
                       TodoController::kInterruptRequestedSummary,
                       TodoController::kWorkerUnresponsiveSummary,
                       TodoController::kSteerRequestedSummary,
                       TobbinExecutionSummary::kNoDisplayableResult,
                       TobbinDispatch::kLocalEnqueueFailedMessage,
                       TobbinRunningRecovery::staleSummary(false, QString()),
                       TobbinRunningRecovery::staleSummary(true, QStringLiteral("Desk")),
                       QStringLiteral("已中断本次执行（agent），可继续执行或重新排队。"),
                       QStringLiteral("执行失败：exit 1"),
                       QStringLiteral("已加入云端执行队列，等待「Desk」领取。"),
                       QStringLiteral("已加入执行队列，等待「Desk」领取。"),
                       QStringLiteral("已加入「Desk」的本机执行队列。"),
                       QStringLiteral("已由「Desk」领取，将在已有 Agent 会话中继续执行。"),
                       QStringLiteral("已由「Desk」领取，等待本机创建新会话。"),
                       QStringLiteral("已由「Desk」领取，等待本机执行。"),
                       QStringLiteral("「Desk」正在执行。"),
                       // The worker's account of a run whose agent said nothing, as stored and compacted.
                       QStringLiteral("执行器被信号 SIGKILL 结束（退出码 137）。"),
                       QStringLiteral("执行器被信号 7 结束（退出码 135）。最后的错误输出：\nbus error"),
                       QStringLiteral("执行器退出，退出码 0xC000013A。"),
                       QStringLiteral("执行器退出，退出码 1。最后的错误输出： Error: no rollout found"),
                       QStringLiteral("Worker 在执行期间停止（SIGHUP），已结束执行器及其启动的命令。"),
                       QStringLiteral("Worker 在执行期间退出，重新启动时已结束本次执行留下的进程。")};
    const QStringList fromScript = scriptSummaries();
    // With no summaries found, the loop below would pass without having checked the script.
    ASSERT_FALSE(fromScript.isEmpty());
    stored << fromScript;
    for (const QString &text : stored) {
        const QString shown = english(text);
        EXPECT_FALSE(hasHan(shown)) << text.toStdString() << " -> " << shown.toStdString();
        // For the Chinese UI the stored text must come back character for character.
        EXPECT_EQ(l10n::storedTextForDisplay(AppLocalizations::chinese(), text), text);
    }
}

TEST(StoredTexts, NamesAndReasonsCarryOverAndOtherTextsStayAsStored) {
    struct Case {
        QString stored;
        QString shown;
    };
    // Inserted parts are copied verbatim: the reason 找不到 codex stays Chinese. The name 桌面「2」
    // contains the quotes that also enclose it, so it must run to the last closing quote, not the
    // first. {stage} checks that an inserted part resembling a placeholder is left alone. A fixed
    // text must match as a whole: 已完成 is translated, but with a leading blank it is not.
    const QList<Case> cases{
        {"默认分组", "Default group"},
        {"已完成", "Completed"},
        {"执行完成", "Done"},
        {"执行失败：找不到 codex", "Failed: 找不到 codex"},
        // A last line break is allowed, and a reason runs over lines.
        {"执行完成\n", "Done"},
        {"执行失败：exit 1\nsee log\n", "Failed: exit 1\nsee log\n"},
        {"已由「桌面「2」」领取，等待本机执行。", "Picked up by \"桌面「2」\"; waiting to run on that computer."},
        {"已中断本次执行（{stage}），可继续执行或重新排队。",
         "Run interrupted ({stage}); you can continue it or queue it again."},
        // The agent's error lines keep their own line breaks, or the blank of a compacted summary.
        {"执行器退出，退出码 3。最后的错误输出：\nline one\nline two",
         "The agent exited with code 3. Its last error output:\nline one\nline two"},
        {"执行器被信号 SIGKILL 结束（退出码 137）。最后的错误输出： killed",
         "The agent was ended by signal SIGKILL (exit code 137). Its last error output: killed"},
        // The user's own words, near misses included, are never rewritten.
        {"默认分组 2", "默认分组 2"},
        {" 已完成", " 已完成"},
        {"Write the report", "Write the report"},
        {"", ""},
    };
    for (const Case &c : cases) EXPECT_EQ(english(c.stored), c.shown) << c.stored.toStdString();
}
