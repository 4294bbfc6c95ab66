#pragma once

// A heavy user's data for benchmarks: 100 lists (every tenth private, every fourth with groups of
// its own), todos spread over them (one list holds about an eighth), about 1 % supervisor todos
// with a report and several runs, reminders on about 10 %, three workers and 40 mails. Two users'
// stores, alike but for their texts (`Store`): an English user's, whose titles, notes and subtasks
// come from a few dozen English and Chinese patterns, and a Chinese user's, whose list names,
// titles, notes and subtasks are all Chinese and varied, drawn from a few thousand characters (the
// glyphs a screen of them needs are mostly new to it). Everything is made from the todo's index and
// `now`, so two runs make the same store.

#include "common_hanzi.h"

#include "application/state/lists_controller.h"
#include "domain/mail/mail_message.h"
#include "domain/tobbin/tobbin_worker.h"
#include "domain/todo/todo.h"
#include "domain/todo/todo_category.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <array>
#include <cstdint>

namespace heavy {

enum class Store { english, chinese };
inline constexpr std::array<Store, 2> kStores = {Store::english, Store::chinese};
inline const char *storeName(Store store) { return store == Store::chinese ? "chinese" : "english"; }
// The store a bench names by its environment (HEAVY_STORE=english or chinese); both when it names none.
inline QList<Store> storesFromEnvironment() {
    const QByteArray named = qgetenv("HEAVY_STORE");
    for (Store store : kStores)
        if (named == storeName(store)) return {store};
    return {kStores.begin(), kStores.end()};
}

namespace detail {

// A stream of numbers drawn from a seed (splitmix64): the same seed, the same texts.
class Draw {
public:
    explicit Draw(std::uint64_t seed) : m_state(seed * 0x9E3779B97F4A7C15ULL + 0x632BE59BD9B4E019ULL) {}
    std::uint64_t next() {
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }
    double unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }

private:
    std::uint64_t m_state;
};

inline std::uint64_t seedOf(std::uint64_t index, std::uint64_t field) { return index * 64 + field; }

// `length` Chinese characters in words of one to three, now and then a comma or a number between
// them. Some characters come far more often than others, as in real text: a character's rank is
// the square of an even draw, so a sixth of a text comes from the hundred most frequent ranks and
// half from the thousand; the ranks are spread over the alphabet, whose order is by reading.
inline QString chineseText(std::uint64_t seed, int length) {
    const QString &alphabet = commonHanzi();
    const auto size = static_cast<int>(alphabet.size());
    Draw draw(seed);
    QString text;
    int written = 0;
    while (written < length) {
        const int word = 1 + draw.below(3);
        for (int c = 0; c < word && written < length; ++c, ++written) {
            const double u = draw.unit();
            const auto rank = static_cast<std::int64_t>(u * u * size);
            text.append(alphabet.at(static_cast<int>((rank * 1597 + 1000) % size)));
        }
        if (written >= length) break;
        const int mark = draw.below(16);
        if (mark == 0) text.append(u'，');
        else if (mark == 1) text.append(u'、');
        else if (mark == 2) text.append(QString::number(1 + draw.below(30)));
    }
    return text;
}
inline QString chineseText(std::uint64_t seed, int shortest, int longest) {
    return chineseText(seed, shortest + Draw(seed ^ 0x5A5AULL).below(longest - shortest + 1));
}

}  // namespace detail

inline constexpr int kListCount = 100;
// A list with groups of its own that takes one todo in nine besides its share, as a heavy user's
// inbox does: about 1,200 of 10,000.
inline constexpr int kLargestList = 1;
inline const QString kPasscode = QStringLiteral("2468");

// The lists' ids, in list order.
inline QString listId(int list) { return QString::number(1730000000000000LL + list * 1000LL); }
// Custom groups: two in every fourth list.
inline bool listHasGroups(int list) { return list % 4 == 1; }
inline QString groupId(int list, int group) {
    return QStringLiteral("group_%1").arg(1731000000000000LL + list * 1000LL + group);
}

inline QList<TodoCategory> makeLists(Store store = Store::english) {
    static const QStringList names = {QStringLiteral("工作"),     QStringLiteral("Home"),   QStringLiteral("学习计划"),
                                      QStringLiteral("Errands"),  QStringLiteral("读书笔记"), QStringLiteral("Side project"),
                                      QStringLiteral("健身"),     QStringLiteral("Travel"), QStringLiteral("家庭"),
                                      QStringLiteral("Finances")};
    const QString hash = hashCategoryPassword(kPasscode);
    QList<TodoCategory> lists;
    for (int i = 0; i < kListCount; ++i) {
        TodoCategory c;
        c.id = listId(i);
        const bool chinese = store == Store::chinese;
        c.name = chinese ? detail::chineseText(detail::seedOf(i, 1), 2, 6)
                         : QStringLiteral("%1 %2").arg(names[i % names.size()]).arg(i / names.size() + 1);
        if (i % 3 == 0)
            c.note = chinese ? detail::chineseText(detail::seedOf(i, 2), 8, 20) : QStringLiteral("每周一回顾 · reviewed on Mondays");
        c.backgroundColorId = QString::number(i % 6);
        if (i % 10 == 7) c.passwordHash = hash;
        QList<TodoListGroup> groups = {TodoListGroup::builtInDefault()};
        if (listHasGroups(i)) {
            groups.append(TodoListGroup{groupId(i, 0), QStringLiteral("本周"), 1});
            groups.append(TodoListGroup{groupId(i, 1), chinese ? QStringLiteral("以后再说") : QStringLiteral("Later"), 2});
        }
        groups.append(TodoListGroup::builtInCompleted());
        c.groups = TodoListGroup::ensureDefaults(groups);
        lists.append(c);
    }
    return lists;
}

inline QString workerId(int worker) { return QStringLiteral("worker_%1").arg(1732000000000000LL + worker); }

// The first worker's workspace is on this device (`workspace`); the other two are on other desktops.
inline QList<TobbinWorker> makeWorkers(const QString &workspace, const Instant &now, Store store = Store::english) {
    QList<TobbinWorker> workers;
    const QStringList names = store == Store::chinese
                                  ? QStringList{QStringLiteral("办公室台式机"), QStringLiteral("书房的电脑"), QStringLiteral("构建服务器")}
                                  : QStringList{QStringLiteral("Desk"), QStringLiteral("书房的电脑"), QStringLiteral("Build box")};
    for (int i = 0; i < 3; ++i) {
        TobbinWorker w;
        w.id = workerId(i);
        w.name = names[i];
        w.systemPrompt = store == Store::chinese
                             ? QStringLiteral("改动要小，报告之前先跑一遍测试。用中文写总结。")
                             : QStringLiteral("Keep changes small and run the tests before reporting. 用中文写总结。");
        w.agentProvider = i == 1 ? TobbinAgentProvider::cursorAgent : TobbinAgentProvider::codex;
        if (i == 0) {
            w.workspacePath = workspace;
            w.workspaceLabel = TobbinWorker::labelFromPath(workspace);
        } else {
            w.workspaceLabel = QStringLiteral("repo-%1").arg(i);
            w.homeDeviceId = QStringLiteral("device-%1").arg(i);
        }
        w.updatedAt = now.toUtc().addSeconds(-86400LL * (i + 1));
        workers.append(w);
    }
    return workers;
}

inline QList<MailMessage> makeMails(const Instant &now, Store store = Store::english) {
    QList<MailMessage> mails;
    for (int i = 0; i < 40; ++i) {
        MailMessage m;
        m.id = QStringLiteral("mail-%1").arg(i);
        m.category = i % 3 == 0 ? MailCategory::tobbin : MailCategory::system;
        m.createdAt = now.toUtc().addSeconds(-3600LL * 7 * (i + 1));
        m.title = i % 2 && store == Store::english ? QStringLiteral("Weekly summary %1").arg(i)
                                                   : QStringLiteral("第 %1 周的总结").arg(i);
        if (store == Store::chinese)
            m.body = QStringLiteral("你这周完成了 %1 个待办，其中 %2 个由 Worker 完成。\n\n%3")
                         .arg(40 + i)
                         .arg(i % 7)
                         .arg(detail::chineseText(detail::seedOf(i, 3), 40, 120));
        else
            m.body = QStringLiteral("你这周完成了 %1 个待办，其中 %2 个由 Worker 完成。\n\nYou finished %1 todos this week; "
                                "%2 of them were done by a worker. Keep it up!")
                     .arg(40 + i)
                     .arg(i % 7);
        if (i >= 5) m.readAt = m.createdAt.addSeconds(600);
        mails.append(m);
    }
    return mails;
}

namespace detail {

// The English user's texts: a few patterns each.
inline const QStringList &chineseTitles() {
    static const QStringList t = {QStringLiteral("整理第 %1 季度的项目报告"), QStringLiteral("给客户回复邮件，确认交付时间 #%1"),
                                  QStringLiteral("买菜：牛奶、鸡蛋、青菜 %1"), QStringLiteral("复习第 %1 章的笔记"),
                                  QStringLiteral("预约牙医 %1"), QStringLiteral("修改简历并投递 %1 家公司")};
    return t;
}
inline const QStringList &englishTitles() {
    static const QStringList t = {QStringLiteral("Review quarterly report #%1"),
                                  QStringLiteral("Call the plumber about the kitchen sink (%1)"),
                                  QStringLiteral("Draft the release notes for v2.%1"),
                                  QStringLiteral("Book flights for the conference %1"),
                                  QStringLiteral("Fix flaky test in the sync module %1"),
                                  QStringLiteral("Pay the electricity bill %1")};
    return t;
}
inline const QStringList &notes() {
    static const QStringList n = {
        QStringLiteral("Collect numbers from the sales sheet, check with finance, then draft the summary. 记得附上图表。"),
        QStringLiteral("先列提纲，再写正文。\n1. 背景\n2. 进展\n3. 风险与下一步"),
        QStringLiteral("Ask Li Wei for the latest figures before Friday."),
        QStringLiteral("链接：https://example.com/docs/plan?id=42 — 看第三节"),
        QStringLiteral("Remember: the \"final\" version is in the shared folder, not the one in mail.\n\tCheck twice."),
    };
    return n;
}
inline const QStringList &subtaskTitles() {
    static const QStringList s = {QStringLiteral("收集资料"), QStringLiteral("Write the first draft"),
                                  QStringLiteral("请同事审阅"), QStringLiteral("Send it out"),
                                  QStringLiteral("归档"), QStringLiteral("Follow up next week")};
    return s;
}

inline QString report(int i, Store store) {
    if (store == Store::chinese) {
        QString r = QStringLiteral("## 执行报告 #%1\n\n").arg(i);
        for (int p = 0; p < 24; ++p)
            r += QStringLiteral("- 修改了 `src/module_%1/file_%2.cpp`：%3\n").arg(p).arg(i % 17).arg(chineseText(seedOf(i, 8 + p), 20, 50));
        return r;
    }
    QString r = QStringLiteral("## 执行报告 / Execution report #%1\n\n").arg(i);
    for (int p = 0; p < 24; ++p) {
        r += QStringLiteral("- 修改了 `src/module_%1/file_%2.cpp`：处理空列表和超长输入。 Updated the parser to keep "
                            "escapes (\\n, \\t, \"quotes\") intact; all %3 tests pass.\n")
                 .arg(p)
                 .arg(i % 17)
                 .arg(40 + p);
    }
    return r;
}

}  // namespace detail

// `count` todos over the lists of makeLists(), as an earlier start leaves them: open, or completed
// within the last week (so the start-up sweep moves none into the archive).
inline QList<Todo> makeTodos(int count, const Instant &now, Store store = Store::english) {
    using namespace detail;
    QList<Todo> todos;
    todos.reserve(count);
    const Instant base = now.addSeconds(-400LL * 86400);
    const std::int64_t span = 395LL * 86400;
    for (int i = 0; i < count; ++i) {
        const int list = i % 9 == 4 ? kLargestList : i % kListCount;
        Todo t;
        t.id = QString::number(1733000000000000LL + i * 1000LL + 17);
        const bool chinese = store == Store::chinese;
        const QStringList &titles = i % 2 ? englishTitles() : chineseTitles();
        t.title = chinese ? chineseText(seedOf(i, 4), 5, 18) : titles[(i / 2) % titles.size()].arg(i);
        if (i % 5 < 3) {
            t.note = !chinese ? notes()[i % notes().size()]
                     : i % 5 == 0 ? QStringLiteral("%1\n1. %2\n2. %3").arg(chineseText(seedOf(i, 5), 6, 14),
                                                                          chineseText(seedOf(i, 6), 8, 20),
                                                                          chineseText(seedOf(i, 7), 8, 20))
                                  : chineseText(seedOf(i, 5), 12, 60);
        }
        t.estimatedPomodoros = 1 + i % 6;
        t.categoryId = listId(list);
        if (i % 15 == 0) t.categoryIds = {listId(list), listId((list + 37) % kListCount)};
        t.priority = static_cast<TodoPriority>(i % 4);
        t.sortOrder = i;
        t.createdAt = base.addSeconds(span * i / std::max(count, 1));
        t.updatedAt = t.createdAt.addSeconds(600 + (i % 97) * 60);
        if (i % 4 == 0) {
            t.status = TodoStatus::completed;
            t.firstCompletedAt = now.addSeconds(-3600LL * (1 + i % 140));
            t.updatedAt = *t.firstCompletedAt;
        }
        if (i % 7 == 0) t.backgroundColorId = QString::number(i % 6);
        if (listHasGroups(list) && i % 3 != 0) t.groupId = groupId(list, i % 2);
        const int subtasks = i % 7;
        for (int s = 0; s < subtasks; ++s)
            t.subtasks.append(TodoSubtask{QStringLiteral("%1_%2").arg(t.id).arg(s),
                                          chinese ? chineseText(seedOf(i, 32 + s), 3, 10)
                                                  : subtaskTitles()[(i + s) % subtaskTitles().size()],
                                          s < subtasks / 2});
        if (i % 10 == 3) {  // a reminder within the next 30 days
            t.status = TodoStatus::pending;
            t.firstCompletedAt.reset();
            t.reminderAt = now.addSeconds(3600LL * (1 + (i * 37) % (30 * 24)));
            t.plannedDate = *t.reminderAt;
        } else if (i % 6 == 1) {
            t.plannedDate = now.addSeconds(86400LL * (i % 20));
        }
        if (i % 100 == 42) {  // a supervisor todo with its report and runs
            const int worker = i % 3;
            t.isTobbinTask = true;
            t.status = TodoStatus::completed;
            t.firstCompletedAt = now.addSeconds(-3600LL * (2 + i % 100));
            TodoTobbinFields &tobbin = t.editTobbinFields();
            tobbin.tobbinExecutionStatus = QStringLiteral("completed");
            tobbin.tobbinExecutionSummary =
                chinese ? QStringLiteral("改了 %1 个文件，测试全部通过。").arg(3 + i % 5)
                        : QStringLiteral("改了 %1 个文件，测试全部通过。 Updated %1 files; tests pass.").arg(3 + i % 5);
            tobbin.tobbinExecutionReport = report(i, store);
            tobbin.tobbinExecutionStartedAt = t.firstCompletedAt->toUtc().addSeconds(-1800);
            tobbin.tobbinExecutionEndedAt = t.firstCompletedAt->toUtc();
            tobbin.tobbinTargetWorkerId = workerId(worker);
            tobbin.tobbinTargetWorkerName = worker == 1 ? QStringLiteral("书房的电脑") : QStringLiteral("Desk");
            tobbin.tobbinTargetAgentProvider = QStringLiteral("codex");
            for (int r = 0; r < 2 + i % 4; ++r) {
                tobbin.tobbinExecutionRuns.append(TobbinExecutionRun{
                    QStringLiteral("conv-%1-%2").arg(i).arg(r),
                    QStringLiteral("019a7c2e-5b1f-7d2a-9e3c-%1").arg(i * 10 + r, 12, 10, QChar(u'0')),
                    r == 0 ? QStringLiteral("failed") : QStringLiteral("completed"),
                    chinese ? QStringLiteral("第 %1 轮：%2").arg(r + 1).arg(chineseText(seedOf(i, 40 + r), 10, 30))
                            : QStringLiteral("第 %1 轮：重构解析器并补充测试。 Round %1: refactored the parser and added tests.")
                                  .arg(r + 1),
                    tobbin.tobbinExecutionStartedAt->addSeconds(300 * (r + 1)),
                    QStringLiteral(".tobbin/logs/%1-%2.log").arg(t.id).arg(r), QStringLiteral("codex")});
            }
        }
        t.showNewBadge = false;
        todos.append(t);
    }
    return todos;
}

// `count` todos for the cold archive, completed weeks to a year before `now`.
inline QList<Todo> makeArchivedTodos(int count, const Instant &now, Store store = Store::english) {
    QList<Todo> old = makeTodos(count, now.addSeconds(-60LL * 86400), store);
    for (qsizetype i = 0; i < old.size(); ++i) {
        Todo &t = old[i];
        t.id = QStringLiteral("a%1").arg(i);
        t.status = TodoStatus::completed;
        t.firstCompletedAt = t.updatedAt = t.createdAt.addSeconds(86400);
        t.reminderAt.reset();
        t.archivedAt = now.addSeconds(-86400LL * (8 + i % 300));
    }
    return old;
}

// The characters a Chinese user types to find a todo of the store: the commonest in the titles,
// then the one that most often follows it.
template <typename Todos>  // any range of Todo
QStringList chineseQuery(const Todos &todos) {
    // The commonest key, the lower one of a tie: the same in every run.
    const auto commonest = [](const QHash<QChar, int> &counts) {
        QChar best;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
            const int seen = counts.value(best);
            if (best.isNull() || it.value() > seen || (it.value() == seen && it.key() < best)) best = it.key();
        }
        return best;
    };
    QHash<QChar, int> single, next;
    for (const Todo &t : todos)
        for (const QChar c : t.title)
            if (c.script() == QChar::Script_Han) ++single[c];
    const QChar first = commonest(single);
    for (const Todo &t : todos)
        for (qsizetype i = 0; i + 1 < t.title.size(); ++i)
            if (t.title.at(i) == first && t.title.at(i + 1).script() == QChar::Script_Han) ++next[t.title.at(i + 1)];
    return {QString(first), QString(commonest(next))};
}

}  // namespace heavy
