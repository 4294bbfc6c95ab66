#include "domain/todo/todo.h"
#include "platform/widgets/pinned_list_widget.h"
#include "support/test_support.h"

namespace {
QList<Todo> todosTitled(const QStringList &titles) {
    QList<Todo> todos;
    for (const QString &title : titles) {
        Todo t;
        t.id = title;
        t.title = title;
        todos.append(t);
    }
    return todos;
}
}  // namespace

TEST(PinnedWidgetContent, ActiveRowsFirstAndCompletedOnlyInThePlacesLeft) {
    const auto rows = PinnedWidgetContent::items(
        todosTitled({QStringLiteral(" a1 "), QStringLiteral("a2"), QStringLiteral("a3"), QStringLiteral("a4")}),
        todosTitled({QStringLiteral("c1"), QStringLiteral("c2"), QStringLiteral("c3"), QStringLiteral("c4"),
                     QStringLiteral("c5")}));
    const QList<PinnedWidgetTodoItem> expected = {
        {QStringLiteral("a1"), false}, {QStringLiteral("a2"), false}, {QStringLiteral("a3"), false},
        {QStringLiteral("a4"), false}, {QStringLiteral("c1"), true},  {QStringLiteral("c2"), true},
    };
    EXPECT_EQ(rows, expected);

    // A blank title gives no row; its place goes to the next todo.
    const auto withBlank = PinnedWidgetContent::items(todosTitled({QStringLiteral("   "), QStringLiteral("b")}),
                                                      todosTitled({QStringLiteral("\t")}));
    EXPECT_EQ(withBlank, (QList<PinnedWidgetTodoItem>{{QStringLiteral("b"), false}}));
    EXPECT_EQ(PinnedWidgetContent::items(todosTitled(QStringList(9, QStringLiteral("x"))), {}).size(), 6);

    EXPECT_EQ(expected[4].toJson(),
              (QJsonObject{{QStringLiteral("t"), QStringLiteral("c1")}, {QStringLiteral("d"), true}}));
}

TEST(PinnedListWidgetBridge, ReadsListAndHomeLinksOfTheApp) {
    struct Case {
        QString link;
        // Three outcomes: the id for a list link, an empty string for home, and nullopt for a link
        // that is neither. Scheme and host match whatever their case, and just the first path
        // segment after the host is taken, percent-decoded.
        std::optional<QString> expected;
    } cases[] = {
        {QStringLiteral("QUILLMERE://LIST/abc"), QStringLiteral("abc")},
        {QStringLiteral("quillmere://list/legacy_%E5%B7%A5%E4%BD%9C/extra"), QStringLiteral("legacy_工作")},
        {QStringLiteral("veskeltodo://home"), QString()},
        {QStringLiteral("VeskelTodo://Home/anything"), QString()},
        {QStringLiteral("quillmere://list"), std::nullopt},
        {QStringLiteral("quillmere://list/"), std::nullopt},
        {QStringLiteral("quillmere://settings/abc"), std::nullopt},
        {QStringLiteral("https://quillmere.app/list/abc"), std::nullopt},
        {QStringLiteral("https://list/abc"), std::nullopt},
        {QString(), std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PinnedListWidgetBridge::listIdFromUri(c.link), c.expected) << qPrintable(c.link);
    EXPECT_EQ(PinnedListWidgetBridge::listIdFromUri(QUrl()), std::nullopt);
}

TEST(PinnedListWidgetBridge, TheDesktopPublishesNothingAndOthersCanTakeItsPlace) {
    runTask(PinnedListWidgetBridge::instance().publish({}));  // completes at once

    class Recording final : public PinnedListWidgetBridge {
    public:
        QCoro::Task<> publish(PinnedWidgetPublication p) override {
            published.append(p);
            co_return;
        }
        QList<PinnedWidgetPublication> published;
    };
    auto recording = std::make_shared<Recording>();
    PinnedListWidgetBridge::setInstance(recording);
    PinnedWidgetPublication p;
    p.listId = QStringLiteral("l1");
    runTask(PinnedListWidgetBridge::instance().publish(p));
    // Null brings the desktop bridge back. This comes before the assertion, so a failure cannot
    // leave the recorder in place for later tests; the local pointer keeps it readable.
    PinnedListWidgetBridge::setInstance(nullptr);
    ASSERT_EQ(recording->published.size(), 1);
    EXPECT_EQ(recording->published[0].listId, QStringLiteral("l1"));
    EXPECT_NE(dynamic_cast<DesktopPinnedListWidgetBridge *>(&PinnedListWidgetBridge::instance()), nullptr);
}
