#include "domain/todo/todo_list_print.h"

#include "l10n/stored_texts.h"

namespace {
// The selectors must match the class names the Writer puts out. The page-break rules ask for a
// heading to stay with the row after it and for a row not to be split across pages.
const char kStyleSheet[] =
    "  body {\n"
    "    font-family: -apple-system, \"PingFang SC\", \"Hiragino Sans GB\", \"Noto Sans SC\", sans-serif;\n"
    "    font-size: 14pt;\n"
    "    color: #222;\n"
    "    margin: 24pt;\n"
    "  }\n"
    "  h1 {\n"
    "    font-size: 18pt;\n"
    "    font-weight: 600;\n"
    "    margin: 0 0 16pt;\n"
    "  }\n"
    "  .group {\n"
    "    font-size: 13pt;\n"
    "    font-weight: 600;\n"
    "    margin: 14pt 0 4pt;\n"
    "    page-break-after: avoid;\n"
    "  }\n"
    "  .group:first-of-type {\n"
    "    margin-top: 0;\n"
    "  }\n"
    "  .item {\n"
    "    display: flex;\n"
    "    align-items: flex-start;\n"
    "    margin: 6pt 0;\n"
    "    page-break-inside: avoid;\n"
    "    line-height: 1.45;\n"
    "  }\n"
    "  .item.sub {\n"
    "    padding-left: 28pt;\n"
    "  }\n"
    "  .check {\n"
    "    width: 11pt;\n"
    "    height: 11pt;\n"
    "    border: 1.4pt solid #222;\n"
    "    margin: 3pt 8pt 0 0;\n"
    "    flex-shrink: 0;\n"
    "    box-sizing: border-box;\n"
    "  }\n";

bool isPrintable(const Todo &todo) {
    return !todo.deletedAt && todo.status != TodoStatus::completed && todo.status != TodoStatus::archived &&
           !todo.title.trimmed().isEmpty();
}

class Writer {
public:
    QStringList rows;
    int count = 0;

    void heading(const QString &name) {
        rows.append(QStringLiteral("<div class=\"group\">") + escapeHtml(name.trimmed()) + QStringLiteral("</div>"));
    }
    void todo(const Todo &t) {
        item(QStringLiteral("item"), t.title);
        for (const TodoSubtask &s : t.subtasks) {
            if (!s.completed && !s.title.trimmed().isEmpty()) item(QStringLiteral("item sub"), s.title);
        }
    }

private:
    // The class goes into the markup unescaped, so it must be a fixed text from the code; only the
    // title is escaped.
    void item(const QString &cssClass, const QString &title) {
        rows.append(QStringLiteral("<div class=\"") + cssClass +
                    QStringLiteral("\"><span class=\"check\"></span><span>") + escapeHtml(title.trimmed()) +
                    QStringLiteral("</span></div>"));
        ++count;
    }
};
}  // namespace

QString escapeHtml(const QString &text) {
    QString out = text;
    // The ampersand has to come first: done later, it would turn the "&lt;" made from "<" into
    // "&amp;lt;".
    out.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    out.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    out.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    out.replace(QLatin1Char('"'), QLatin1String("&quot;"));
    return out;
}

TodoListPrintDocument buildTodoListPrintHtml(const std::optional<QList<TodoListGroup>> &groups, const QString &listName,
                                             const QList<Todo> &todos, const AppLocalizations &texts) {
    QList<Todo> kept;
    for (const Todo &t : todos) {
        if (isPrintable(t)) kept.append(t);
    }

    Writer writer;
    if (!groups) {
        for (const Todo &t : kept) writer.todo(t);
    } else {
        const QList<TodoListGroup> effective = TodoListGroup::ensureDefaults(*groups);
        for (const TodoListGroup &group : TodoListGroupListX::activeGroups(effective)) {
            // Points into kept, which must not change while these pointers are in use.
            QList<const Todo *> members;
            for (const Todo &t : kept) {
                if (TodoListGroupListX::resolveActiveGroupId(effective, t.groupId) == group.id) members.append(&t);
            }
            if (members.isEmpty()) continue;
            writer.heading(l10n::storedTextForDisplay(texts, group.name));
            for (const Todo *t : members) writer.todo(*t);
        }
    }

    QString title = listName.trimmed();
    if (title.isEmpty()) title = texts.pick(QStringLiteral("清单"), QStringLiteral("List"));
    const QString escapedTitle = escapeHtml(title);

    QString html;
    // arg is applied to this piece alone, before any user text is added, so a "%1" in a list name
    // stays as typed.
    html += QStringLiteral("<!DOCTYPE html>\n<html lang=\"%1\">\n<head>\n<meta charset=\"utf-8\">\n<title>")
                .arg(texts.pick(QStringLiteral("zh-Hans"), QStringLiteral("en")));
    html += escapedTitle;
    html += QStringLiteral("</title>\n<style>\n");
    html += QString::fromUtf8(kStyleSheet);
    html += QStringLiteral("</style>\n</head>\n<body>\n<h1>");
    html += escapedTitle;
    html += QStringLiteral("</h1>\n");
    html += writer.rows.join(QLatin1Char('\n'));
    html += QStringLiteral("\n</body>\n</html>\n");
    // With nothing to print, this is still a complete page with its title and a count of 0.
    return {html, writer.count};
}
