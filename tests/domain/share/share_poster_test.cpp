#include "domain/share/share_poster.h"
#include "l10n/app_localizations.h"

#include <QtCore/QUrl>
#include <QtCore/QUrlQuery>
#include <gtest/gtest.h>

namespace {

QList<Todo> numberedTodos(int count, int completedEvery = 0) {
    QList<Todo> todos;
    for (int i = 1; i <= count; ++i) {
        Todo t;
        t.id = QString::number(i);
        t.title = QStringLiteral("Todo %1").arg(i);
        if (completedEvery > 0 && i % completedEvery == 0) t.status = TodoStatus::completed;
        todos.append(t);
    }
    return todos;
}

SharePosterData posterOf(const QList<Todo> &todos, const AppLocalizations &texts, bool includeCompleted = true,
                         bool includeSubtasks = true) {
    SharePosterInput input;
    input.title = QStringLiteral("Work");
    input.todos = todos;
    input.source = QStringLiteral("todo_list");
    input.includeCompleted = includeCompleted;
    input.includeSubtasks = includeSubtasks;
    return buildSharePosterData(input, texts);
}

}  // namespace

// At most 25 rows; above that the note counts the hidden rows in English and names the total in
// Chinese.
TEST(SharePosterData, CutsAt25RowsWithAnOverflowNote) {
    struct Case {
        int todos;
        bool chinese;
        int rows;
        std::optional<QString> note;
    };
    const Case cases[] = {
        {25, false, 25, std::nullopt},
        {26, false, 25, QStringLiteral("… and 1 more items")},
        {26, true, 25, QStringLiteral("… 等共 26 项待办")},
        {40, false, 25, QStringLiteral("… and 15 more items")},
        {40, true, 25, QStringLiteral("… 等共 40 项待办")},
        {0, false, 0, std::nullopt},
    };
    for (const Case &c : cases) {
        const AppLocalizations &texts = c.chinese ? AppLocalizations::chinese() : AppLocalizations::english();
        const SharePosterData data = posterOf(numberedTodos(c.todos), texts);
        EXPECT_EQ(data.items.size(), c.rows) << c.todos;
        EXPECT_EQ(data.totalCount, c.todos) << c.todos;
        EXPECT_EQ(data.overflowNote, c.note) << c.todos << c.chinese;
        if (c.rows > 0) {
            EXPECT_EQ(data.items.last().title, QStringLiteral("Todo %1").arg(c.rows));
        }
    }
    // The empty text is the same Chinese one even with English texts.
    EXPECT_EQ(posterOf({}, AppLocalizations::english()).emptyText, QStringLiteral("暂无事项"));
}

// Deleted todos never count; completed ones only while included; subtasks only while included.
TEST(SharePosterData, FiltersCompletedDeletedAndSubtasks) {
    QList<Todo> todos = numberedTodos(30, 3);  // 10 completed
    todos[0].deletedAt = Instant::fromMicrosUtc(1);
    todos[1].title = QStringLiteral("  padded  ");
    todos[1].subtasks = {{QStringLiteral("a"), QStringLiteral("Step one"), true},
                         {QStringLiteral("b"), QStringLiteral("Step two"), false}};

    const SharePosterData without = posterOf(todos, AppLocalizations::english(), false);
    EXPECT_EQ(without.totalCount, 19);
    EXPECT_EQ(without.items.size(), 19);
    EXPECT_FALSE(without.overflowNote);
    EXPECT_EQ(without.items.first().title, QStringLiteral("  padded  "));
    EXPECT_EQ(without.items.first().subtaskTitles, (QStringList{"Step one", "Step two"}));

    const SharePosterData with = posterOf(todos, AppLocalizations::english(), true, false);
    EXPECT_EQ(with.totalCount, 29);
    EXPECT_TRUE(with.items.at(1).completed);  // "Todo 3"
    EXPECT_TRUE(with.items.first().subtaskTitles.isEmpty());
}

TEST(SharePosterData, LinkCarriesTheShareQuery) {
    const QUrl link(buildShareAppDownloadUrl(QStringLiteral("daily_report")));
    EXPECT_TRUE(link.path().endsWith(QStringLiteral("/download/")));
    const QUrlQuery query(link);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("utm_source")), QStringLiteral("share_card"));
    // The argument ends up in utm_medium.
    EXPECT_EQ(query.queryItemValue(QStringLiteral("utm_medium")), QStringLiteral("daily_report"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("flavor")), QStringLiteral("cn"));
    const SharePosterData data = posterOf({}, AppLocalizations::chinese());
    EXPECT_EQ(data.appName, QStringLiteral("溪岚手记"));
    EXPECT_EQ(data.qrCaption, QStringLiteral("扫码下载溪岚手记"));
}
