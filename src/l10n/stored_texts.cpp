#include "l10n/stored_texts.h"

#include "l10n/app_localizations.h"

#include <QtCore/QList>
#include <QtCore/QRegularExpression>

namespace l10n {
namespace {

// The Chinese form as stored, with {placeholders} where a name or a reason varies, and its
// English form.
struct StoredText {
    const char16_t *chinese;
    const char16_t *english;
};

constexpr StoredText kStoredTexts[] = {
    // Built-in group names.
    {u"默认分组", u"Default group"},
    {u"已完成", u"Completed"},
    // Written by the worker script.
    {u"执行完成", u"Done"},
    {u"执行失败，查看日志定位原因", u"Failed; see the log for the cause"},
    {u"执行失败：{reason}", u"Failed: {reason}"},
    {u"已中断本次执行（{stage}），可继续执行或重新排队。", u"Run interrupted ({stage}); you can continue it or queue it again."},
    {u"任务文件超过 1 MiB，已拒绝执行。", u"The task file is over 1 MiB; it was refused."},
    // How an agent that said nothing ended. The error output keeps its own leading line break or
    // blank, so none follows the colon.
    {u"执行器被信号 {signal} 结束（退出码 {code}）。最后的错误输出：{output}",
     u"The agent was ended by signal {signal} (exit code {code}). Its last error output:{output}"},
    {u"执行器被信号 {signal} 结束（退出码 {code}）。", u"The agent was ended by signal {signal} (exit code {code})."},
    {u"执行器退出，退出码 {code}。最后的错误输出：{output}", u"The agent exited with code {code}. Its last error output:{output}"},
    {u"执行器退出，退出码 {code}。", u"The agent exited with code {code}."},
    {u"Worker 在执行期间停止（{how}），已结束执行器及其启动的命令。",
     u"The worker stopped during the run ({how}); the agent and the commands it started were ended."},
    {u"Worker 在执行期间退出，重新启动时已结束本次执行留下的进程。",
     u"The worker quit during the run; when it started again it ended the processes the run had left."},
    // Written by the todo controller and the dispatch loop.
    {u"未执行：待办在排队期间被直接标记完成。", u"Not run: the todo was marked done while it was queued."},
    {u"已停止排队，等待重新确认派发。", u"Queueing stopped; waiting for the hand-over to be confirmed again."},
    {u"将在已有会话中继续执行。", u"Will continue in the existing session."},
    {u"已重新加入执行队列，等待本机执行。", u"Queued again; waiting to run on this computer."},
    {u"中断请求已发出，等待执行端响应。", u"Interrupt sent; waiting for the worker to respond."},
    {u"执行端未响应，可到该设备处理或改派其它执行端。",
     u"The worker did not respond; deal with it on that device or reassign the task to another worker."},
    {u"已补充说明，执行端读取后生效。", u"Note added; it takes effect once the worker reads it."},
    {u"任务已结束，但未返回可显示的结果。", u"The task ended without a result to show."},
    {u"执行状态已丢失，可重新加入执行队列。", u"The run's state was lost; you can queue it again."},
    {u"「{name}」已停止或任务残留，可重新加入执行队列。", u"\"{name}\" stopped or left the task behind; you can queue it again."},
    {u"已加入执行队列，但写入本机工作区失败，将等待自动领取。",
     u"Queued, but writing to the local workspace failed; it waits to be picked up."},
    {u"已加入云端执行队列，等待「{name}」领取。", u"Queued in the cloud; waiting for \"{name}\" to pick it up."},
    {u"已加入执行队列，等待「{name}」领取。", u"Queued; waiting for \"{name}\" to pick it up."},
    {u"已加入「{name}」的本机执行队列。", u"Added to \"{name}\"'s queue on this computer."},
    {u"已由「{name}」领取，将在已有 Agent 会话中继续执行。",
     u"Picked up by \"{name}\"; it continues in the existing agent session."},
    {u"已由「{name}」领取，等待本机创建新会话。", u"Picked up by \"{name}\"; waiting for a new session on that computer."},
    {u"已由「{name}」领取，等待本机执行。", u"Picked up by \"{name}\"; waiting to run on that computer."},
    {u"「{name}」正在执行。", u"\"{name}\" is running it."},
};

struct Matcher {
    QRegularExpression pattern;  // the Chinese form, anchored, one group a placeholder
    QStringList placeholders;
    QString english;
    // The fixed text before the first placeholder and after the last (the whole form without one):
    // a stored text that does not start and end so is passed by without running the pattern, which
    // reads all of a text of megabytes (an agent's output) to check its encoding.
    QString head;
    QString tail;
};

QList<Matcher> buildMatchers() {
    static const QRegularExpression placeholder(QStringLiteral("\\{([a-z]+)\\}"));
    QList<Matcher> out;
    for (const StoredText &entry : kStoredTexts) {
        const QString chinese = QString::fromUtf16(entry.chinese);
        Matcher m;
        m.english = QString::fromUtf16(entry.english);
        QString regex = QStringLiteral("^");
        qsizetype at = 0;
        for (auto it = placeholder.globalMatch(chinese); it.hasNext();) {
            const QRegularExpressionMatch found = it.next();
            if (m.placeholders.isEmpty()) m.head = chinese.left(found.capturedStart());
            regex += QRegularExpression::escape(chinese.mid(at, found.capturedStart() - at));
            regex += QStringLiteral("(.+)");
            m.placeholders << found.captured(1);
            at = found.capturedEnd();
        }
        regex += QRegularExpression::escape(chinese.mid(at)) + QStringLiteral("$");
        if (m.placeholders.isEmpty()) m.head = chinese;
        m.tail = chinese.mid(at);
        m.pattern = QRegularExpression(regex, QRegularExpression::DotMatchesEverythingOption);
        out << m;
    }
    return out;
}

}  // namespace

QString storedTextForDisplay(const AppLocalizations &texts, const QString &stored) {
    if (texts.isChinese() || stored.isEmpty()) return stored;
    static const QList<Matcher> matchers = buildMatchers();
    for (const Matcher &m : matchers) {
        // "$" also matches before a last line break.
        const QStringView end = stored.endsWith(QLatin1Char('\n')) ? QStringView(stored).chopped(1) : QStringView(stored);
        if (!stored.startsWith(m.head) || !(stored.endsWith(m.tail) || end.endsWith(m.tail))) continue;
        const QRegularExpressionMatch found = m.pattern.match(stored);
        if (!found.hasMatch()) continue;
        QHash<QString, QString> args;
        for (qsizetype i = 0; i < m.placeholders.size(); ++i) args.insert(m.placeholders[i], found.captured(i + 1));
        return fillPlaceholders(m.english, args);
    }
    return stored;
}

}  // namespace l10n
