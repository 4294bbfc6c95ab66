/*
 * Maps stored list icon ids to a glyph name and code point. A constant table is turned once into
 * an ordered list, and a hash built from that list answers lookups by id. Both are created on
 * first use and then shared, and unknown or absent ids are replaced by the default before a glyph
 * is fetched.
 */
#include "core/todo_list_icons.h"

#include <QtCore/QHash>

namespace {
struct Row {
    const char16_t *id;
    const char16_t *materialName;
    char32_t codePoint;
};

// The installed font carries the filled style only; each id uses the closest glyph it has.
constexpr Row kRows[] = {
    {u"list_alt", u"list_alt", 0xe0ee},
    {u"checklist", u"checklist", 0xe6b1},
    {u"folder", u"folder", 0xe2c7},
    {u"inventory", u"inventory_2", 0xe1a1},
    {u"work", u"work_outline", 0xe943},
    {u"home", u"home", 0xe88a},
    {u"school", u"school", 0xe80c},
    {u"book", u"menu_book", 0xea19},
    {u"favorite", u"favorite_border", 0xe87e},
    {u"star", u"star_outline", 0xf06f},
    {u"flag", u"flag", 0xe153},
    {u"event", u"event", 0xe878},
    {u"lightbulb", u"lightbulb_outline", 0xe90f},
    {u"eco", u"eco", 0xea35},
    {u"shopping", u"shopping_bag", 0xf1cc},
    {u"payments", u"payments", 0xef63},
    {u"code", u"code", 0xe86f},
    {u"bug", u"bug_report", 0xe868},
    {u"palette", u"palette", 0xe40a},
    {u"music", u"music_note", 0xe405},
    {u"photo", u"photo", 0xe410},
    {u"flight", u"flight", 0xe539},
    {u"restaurant", u"restaurant", 0xe56c},
    {u"cafe", u"local_cafe", 0xe541},
    {u"psychology", u"psychology", 0xea4a},
    {u"auto_awesome", u"auto_awesome", 0xe65f},
    {u"rocket", u"rocket_launch", 0xeb9b},
    {u"map", u"map", 0xe55b},
    {u"wallet", u"account_balance_wallet", 0xe850},
    {u"diamond", u"diamond", 0xead5},
    {u"sports", u"sports_soccer", 0xea2f},
    {u"fitness", u"fitness_center", 0xeb43},
    {u"bed", u"bed", 0xefdf},
    {u"pets", u"pets", 0xe91d},
    {u"forest", u"forest", 0xea99},
    {u"beach", u"beach_access", 0xeb3e},
    {u"movie", u"movie", 0xe02c},
    {u"gamepad", u"sports_esports", 0xea28},
    {u"cake", u"cake", 0xe7e9},
    {u"celebration", u"celebration", 0xea65},
};

// Built from entries(), so a new table row reaches both list and lookup. Ids must be unique: for a
// repeated id the hash keeps the last row, while the list shows both.
const QHash<QString, TodoListIconGlyph> &glyphById() {
    static const QHash<QString, TodoListIconGlyph> map = [] {
        QHash<QString, TodoListIconGlyph> m;
        for (const TodoListIconEntry &e : TodoListIcons::entries()) m.insert(e.id, e.glyph);
        return m;
    }();
    return map;
}
}  // namespace

// The list follows the table's row order. The reference stays valid until the program's statics
// are destroyed, and C++ guarantees that concurrent first calls build it only once.
const QList<TodoListIconEntry> &TodoListIcons::entries() {
    static const QList<TodoListIconEntry> list = [] {
        QList<TodoListIconEntry> l;
        for (const Row &r : kRows)
            l.append(TodoListIconEntry{QString::fromUtf16(r.id),
                                       TodoListIconGlyph{QString::fromUtf16(r.materialName), r.codePoint}});
        return l;
    }();
    return list;
}

bool TodoListIcons::isKnown(const std::optional<QString> &id) { return id && glyphById().contains(*id); }

// An absent id is never dereferenced, because isKnown() is false for it. Matching is exact, so
// "Folder" gives the default.
QString TodoListIcons::normalize(const std::optional<QString> &id) { return isKnown(id) ? *id : kDefaultId; }

// The default id needs a row of its own in the table: without one, value() would return a
// default-constructed glyph for every unknown id.
TodoListIconGlyph TodoListIcons::dataFor(const std::optional<QString> &id) { return glyphById().value(normalize(id)); }
