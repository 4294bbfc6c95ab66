#pragma once

#include <QtCore/QList>
#include <QtCore/QString>
#include <optional>

// A glyph of the Material icon font: its Material name and its code point in the installed
// font (family "Material Icons"). Draw it as text() in that family.
struct TodoListIconGlyph {
    QString materialName;
    char32_t codePoint = 0;

    QString text() const { return QString::fromUcs4(&codePoint, 1); }
    friend bool operator==(const TodoListIconGlyph &, const TodoListIconGlyph &) = default;
};

struct TodoListIconEntry {
    QString id;
    TodoListIconGlyph glyph;
};

// The icon vocabulary of lists: 40 ids in the order of the list editor's icon picker.
class TodoListIcons {
public:
    static inline const QString kDefaultId = QStringLiteral("list_alt");
    static inline const QString kFontFamily = QStringLiteral("Material Icons");

    static const QList<TodoListIconEntry> &entries();
    static bool isKnown(const std::optional<QString> &id);
    // The id when it is in the table (exact match), else "list_alt".
    static QString normalize(const std::optional<QString> &id);
    static TodoListIconGlyph dataFor(const std::optional<QString> &id);
};
