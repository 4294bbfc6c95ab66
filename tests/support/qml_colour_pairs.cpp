/*
 * Reads QML source without running it and lists which colour is drawn on which, with the contrast
 * ratio each pair needs. The text becomes tokens, the parser turns them into a flat list of
 * objects linked by index, and Finder takes the foregrounds of each object, walks up to the
 * surfaces beneath them and follows a component's root to the places that use it. Colours that
 * depend on conditions are worked out by trying true and false for those conditions, so one
 * binding can give several pairs. The ratios are only carried along here, not measured.
 */
#include "support/qml_colour_pairs.h"

#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>

using namespace Qt::Literals::StringLiterals;

namespace qml_colour_pairs {
namespace {

// ---- reading QML ----------------------------------------------------------------------------------

enum class Kind { Ident, String, Number, Punct, Newline, End };

// Newlines are kept as tokens because a line break can end a QML statement; readExpression decides
// whether it does.
struct Token {
    Kind kind;
    QString text;
    int line;
};

bool identStart(QChar c) { return c.isLetter() || c == u'_' || c == u'$'; }
bool identPart(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$'; }

// Identifiers keep their dots ("AppTheme.mutedInk", "border.color"); comments are dropped.
QList<Token> tokenize(const QString &text) {
    QList<Token> out;
    int line = 1;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        const QChar c = text[i];
        if (c == u'\n') {
            out.append({Kind::Newline, {}, line++});
            ++i;
        } else if (c.isSpace()) {
            ++i;
        } else if (c == u'/' && i + 1 < n && text[i + 1] == u'/') {
            while (i < n && text[i] != u'\n') ++i;
        } else if (c == u'/' && i + 1 < n && text[i + 1] == u'*') {
            // Line breaks inside a block comment are counted but give no Newline token, so a
            // comment that spans lines does not end the statement around it.
            i += 2;
            while (i + 1 < n && !(text[i] == u'*' && text[i + 1] == u'/')) {
                if (text[i] == u'\n') ++line;
                ++i;
            }
            i += 2;
        } else if (c == u'"' || c == u'\'' || c == u'`') {
            const qsizetype start = i++;
            while (i < n && text[i] != c) {
                if (text[i] == u'\\') ++i;
                else if (text[i] == u'\n') ++line;
                ++i;
            }
            ++i;
            // The quotes stay in the text. A string can therefore not be mistaken for punctuation
            // when the parser compares texts, and colourOf can tell the string "white" from a
            // name. For a template text over several lines, the line is the one where it ends.
            out.append({Kind::String, text.mid(start, i - start), line});
        } else if (c.isDigit()) {
            const qsizetype start = i;
            while (i < n && (text[i].isLetterOrNumber() || text[i] == u'.')) ++i;
            out.append({Kind::Number, text.mid(start, i - start), line});
        } else if (identStart(c)) {
            // A dot is taken only when a name follows it, so AppTheme.mutedInk is one token, while
            // the dot in foo().bar stays a token of its own.
            const qsizetype start = i;
            while (i < n && (identPart(text[i]) || (text[i] == u'.' && i + 1 < n && identStart(text[i + 1])))) ++i;
            out.append({Kind::Ident, text.mid(start, i - start), line});
        } else {
            out.append({Kind::Punct, QString(c), line});
            ++i;
        }
    }
    out.append({Kind::End, {}, line});
    return out;
}

// Objects refer to each other by their index in the parser's list. A parent is appended before its
// members are read, so its index is lower than those of its children and the file's first object
// has index 0.
struct Object {
    QString type;  // the last part of the name as written ("Label" for "Controls.Label")
    QString via;   // the property that holds it ("background"); empty for a child
    bool componentRoot = false;
    int line = 0;
    QHash<QString, QString> bindings;
    QHash<QString, int> bindingLines;
    QList<int> children;  // in order, property-held objects included
    int parent = -1;
};

// QML type names start with a capital and property names do not, so the last part decides:
// Controls.Label is a type, border.color is not.
bool upperName(const QString &ident) {
    const QString last = ident.section(u'.', -1);
    return !last.isEmpty() && last[0].isUpper();
}

class Parser {
public:
    explicit Parser(const QString &text) : m_tokens(tokenize(text)) {}

    QList<Object> parse() {
        while (peek().kind != Kind::End) {
            const Token t = peek();
            if (t.kind == Kind::Ident && (t.text == u"import" || t.text == u"pragma")) {
                skipLine();
            } else if (t.kind == Kind::Ident && upperName(t.text) && peek(1).text == u"{") {
                // Top-level objects are marked as component roots, just like inline components.
                // Walks up the tree rely on this to know where a file ends.
                parseObject(-1, {}, true);
            } else {
                ++m_at;
            }
        }
        return m_objects;
    }

private:
    const Token &peek(int ahead = 0) const {
        // Looking ahead is clamped to the End token, so peek(3) near the end of the text gives End
        // and not an index past the list. take clamps in the same way.
        return m_tokens[std::min<qsizetype>(m_at + ahead, m_tokens.size() - 1)];
    }
    Token take() { return m_tokens[std::min<qsizetype>(m_at++, m_tokens.size() - 1)]; }
    void skipLine() {
        while (peek().kind != Kind::Newline && peek().kind != Kind::End) ++m_at;
    }
    void skipNewlines() {
        while (peek().kind == Kind::Newline || peek().text == u";") ++m_at;
    }
    // From an opening bracket to its closing one.
    void skipBalanced() {
        // Brackets of all three kinds share one counter. The first token must be the opening
        // bracket, otherwise the loop stops after that single token.
        int depth = 0;
        do {
            const Token t = take();
            if (t.kind == Kind::End) return;
            if (t.kind == Kind::Punct && (t.text == u"{" || t.text == u"(" || t.text == u"[")) ++depth;
            if (t.kind == Kind::Punct && (t.text == u"}" || t.text == u")" || t.text == u"]")) --depth;
        } while (depth > 0);
    }

    // At "Type {": reads the object and its members up to its "}".
    int parseObject(int parent, const QString &via, bool componentRoot) {
        Object o;
        const Token name = take();
        o.type = name.text.section(u'.', -1);
        o.line = name.line;
        o.via = via;
        o.componentRoot = componentRoot;
        o.parent = parent;
        // Steps over "on" and the property name, so that the next step lands on the brace in both
        // forms.
        if (peek().text == u"on") m_at += 2;  // "Behavior on color {"
        ++m_at;                                 // "{"
        // Members are read by index and not through a reference to the object, because nested
        // objects are appended to the same list and may move its storage.
        const int index = static_cast<int>(m_objects.size());
        m_objects.append(o);
        if (parent >= 0) m_objects[parent].children.append(index);
        parseMembers(index);
        return index;
    }

    void parseMembers(int owner) {
        while (true) {
            skipNewlines();
            const Token t = peek();
            if (t.kind == Kind::End) return;
            if (t.text == u"}") {
                ++m_at;
                return;
            }
            if (t.kind != Kind::Ident) {
                ++m_at;
                continue;
            }
            // Only the modifier is consumed when "property" follows; the next round of the loop
            // then reads the declaration itself. This also copes with several modifiers in a row.
            if (t.text == u"readonly" || t.text == u"required" || t.text == u"default") {
                ++m_at;
                if (peek().text != u"property") {  // "required name": nothing bound
                    skipLine();
                }
                continue;
            }
            if (t.text == u"property") {
                ++m_at;
                take();  // the type
                // Skips the argument of a type such as list<Item>, so that the next token is the
                // property's name.
                if (peek().text == u"<") {
                    while (peek().text != u">" && peek().kind != Kind::End) ++m_at;
                    ++m_at;
                }
                // A declaration with a value is stored like any other binding. One without a value
                // leaves no trace, so throughProperties cannot stop at it.
                const Token name = take();
                if (peek().text == u":") {
                    ++m_at;
                    parseValue(owner, name.text, name.line);
                }
                continue;
            }
            if (t.text == u"signal") {
                skipLine();
                continue;
            }
            // The body is skipped as a whole; otherwise labels and object literals inside it could
            // be taken for bindings of the owner.
            if (t.text == u"function") {
                while (peek().text != u"{" && peek().kind != Kind::End) ++m_at;
                skipBalanced();
                continue;
            }
            if (t.text == u"enum") {
                while (peek().text != u"{" && peek().kind != Kind::End) ++m_at;
                skipBalanced();
                continue;
            }
            // An inline component is stored as a child of the object that declares it, but marked
            // as a root, so walks up from its contents stop there. The extra "__component" binding
            // carries its name to scopeFromText and usesOf.
            if (t.text == u"component" && peek(1).kind == Kind::Ident && peek(2).text == u":") {
                const QString name = peek(1).text;
                m_at += 3;
                const int index = parseObject(owner, {}, true);
                m_components.insert(name, index);
                m_objects[index].bindings.insert(QStringLiteral("__component"), name);
                continue;
            }
            // The second form is "Behavior on color {", where the brace is the fourth token, hence
            // the look at peek(3).
            if (upperName(t.text) && (peek(1).text == u"{" || (peek(1).text == u"on" && peek(3).text == u"{"))) {
                parseObject(owner, {}, false);
                continue;
            }
            if (peek(1).text == u":") {
                m_at += 2;
                parseValue(owner, t.text, t.line);
                continue;
            }
            ++m_at;
        }
    }

    // The value is an object, a list of objects or an expression. Only the last ends up in
    // bindings; objects become children whose via is the property's name.
    void parseValue(int owner, const QString &name, int line) {
        if (peek().kind == Kind::Ident && upperName(peek().text) && peek(1).text == u"{") {
            parseObject(owner, name, false);
            return;
        }
        if (peek().text == u"[" && peek(1).kind != Kind::End) {
            // A list of objects ("data: [ Rectangle {}, Text {} ]"), else an expression.
            qsizetype look = m_at + 1;
            while (m_tokens[look].kind == Kind::Newline) ++look;
            // The entry after an identifier exists at least as the End token, so reading look + 1
            // stays within the list.
            if (m_tokens[look].kind == Kind::Ident && upperName(m_tokens[look].text) &&
                m_tokens[look + 1].text == u"{") {
                ++m_at;
                while (true) {
                    skipNewlines();
                    if (peek().text == u"]" || peek().kind == Kind::End) break;
                    if (peek().text == u",") {
                        ++m_at;
                        continue;
                    }
                    if (peek().kind == Kind::Ident && upperName(peek().text) && peek(1).text == u"{")
                        parseObject(owner, name, false);
                    else
                        ++m_at;
                }
                ++m_at;
                return;
            }
        }
        // Reading an expression appends no objects, so the owner's entry does not move in between.
        // If a name is bound twice in one object, the later binding replaces the earlier one.
        m_objects[owner].bindings.insert(name, readExpression());
        m_objects[owner].bindingLines.insert(name, line);
    }

    // An expression up to the end of its statement: a line break where the expression is complete,
    // a ";" or the owner's "}".
    QString readExpression() {
        // Two sets are needed because a choice may be broken on either side of its operator. The
        // first holds what a line may end with to go on, the second what the next line may start
        // with to carry on the one before.
        static const QSet<QString> continuing = {u"?"_s, u":"_s, u"+"_s, u"-"_s, u"*"_s, u"/"_s, u"%"_s,
                                                 u"&"_s, u"|"_s, u"="_s, u"!"_s, u"<"_s, u">"_s, u","_s,
                                                 u"("_s, u"["_s, u"."_s};
        static const QSet<QString> continued = {u"?"_s, u":"_s, u"+"_s, u"-"_s, u"*"_s, u"/"_s,
                                                u"&"_s, u"|"_s, u"."_s, u"="_s};
        QString out;
        int depth = 0;
        QString last;
        while (true) {
            const Token t = peek();
            if (t.kind == Kind::End) break;
            // The closing brace is left in place, because parseMembers needs it to end the owner.
            if (depth == 0 && (t.text == u"}" || t.text == u";")) break;
            if (t.kind == Kind::Newline) {
                if (depth > 0 || continuing.contains(last)) {
                    ++m_at;
                    continue;
                }
                // A line "active" followed by a line "? a" and a line ": b" is joined into one
                // choice. If the next line starts with anything else, m_at stays on the line break
                // and the expression is complete.
                qsizetype look = m_at;
                while (m_tokens[look].kind == Kind::Newline) ++look;
                if (m_tokens[look].kind == Kind::Punct && continued.contains(m_tokens[look].text)) {
                    m_at = look;
                    continue;
                }
                break;
            }
            if (t.kind == Kind::Punct && (t.text == u"(" || t.text == u"[" || t.text == u"{")) ++depth;
            if (t.kind == Kind::Punct && (t.text == u")" || t.text == u"]" || t.text == u"}")) --depth;
            // Blanks are put back before words and around ? and : so that neighbouring names do
            // not run together. An expression of one token comes out exactly as written, which the
            // plain comparisons with "true", "1" and "parent" elsewhere depend on.
            if (!out.isEmpty() && (t.kind != Kind::Punct || t.text == u"?" || t.text == u":")) out += u' ';
            out += t.text;
            if (t.text == u"?" || t.text == u":") out += u' ';
            last = t.kind == Kind::Punct ? t.text : QString();
            ++m_at;
        }
        return out.trimmed();
    }

    QList<Token> m_tokens;
    qsizetype m_at = 0;
    QList<Object> m_objects;
    QHash<QString, int> m_components;
};

// ---- colours --------------------------------------------------------------------------------------

QString squeezed(const QString &expression) {
    QString out;
    bool quoted = false;
    for (const QChar c : expression) {
        if (c == u'"' || c == u'\'') quoted = !quoted;
        if (!quoted && c.isSpace()) continue;
        out += c;
    }
    return out;
}

std::optional<ColourSpec> colourOf(const QString &expression) {
    static const QRegularExpression fixed(QStringLiteral(R"(^["']#([0-9a-fA-F]{6})["']$)"));
    static const QRegularExpression rgba(
        QStringLiteral(R"(^Qt\.rgba\((?:[\w.]+\.)?(\w+)\.r,(?:[\w.]+\.)?\1\.g,(?:[\w.]+\.)?\1\.b,([0-9.]+)\)$)"));
    static const QRegularExpression alpha(QStringLiteral(R"(^Qt\.alpha\((?:[\w.]+\.)?(\w+),([0-9.]+)\)$)"));
    static const QRegularExpression role(QStringLiteral(R"(^(?:[\w.]+\.)?(\w+)$)"));
    const QString e = squeezed(expression);
    if (const auto m = fixed.match(e); m.hasMatch()) return ColourSpec{{}, u'#' + m.captured(1).toLower(), 1.0};
    if (e == u"\"white\"" || e == u"'white'") return ColourSpec{{}, QStringLiteral("#ffffff"), 1.0};
    if (e == u"\"black\"" || e == u"'black'") return ColourSpec{{}, QStringLiteral("#000000"), 1.0};
    if (const auto m = rgba.match(e); m.hasMatch() && colourRoles().contains(m.captured(1)))
        return ColourSpec{m.captured(1), {}, m.captured(2).toDouble()};
    if (const auto m = alpha.match(e); m.hasMatch() && colourRoles().contains(m.captured(1)))
        return ColourSpec{m.captured(1), {}, m.captured(2).toDouble()};
    if (const auto m = role.match(e); m.hasMatch() && colourRoles().contains(m.captured(1)))
        return ColourSpec{m.captured(1), {}, 1.0};
    return std::nullopt;
}

// An empty expression counts as transparent too, so an object without a known colour is not listed
// as a surface.
bool isTransparent(const QString &expression) {
    const QString e = squeezed(expression);
    return e.isEmpty() || e == u"\"transparent\"" || e == u"'transparent'" || e.startsWith(u"Qt.rgba(0,0,0,0)");
}

// ---- choices --------------------------------------------------------------------------------------

// The value of a colour expression under an assignment of its conditions' atoms: a choice
// "c ? a : b" (nested anywhere) is taken apart, its condition read as !, && and || over atoms.
using Assignment = QHash<QString, bool>;

// The depth is updated before the test, so a closing bracket is found at the moment it brings the
// depth back to 0. unwrapped uses this to find the partner of a leading parenthesis.
qsizetype topLevel(const QString &e, QChar wanted, qsizetype from = 0) {
    int depth = 0;
    for (qsizetype i = from; i < e.size(); ++i) {
        const QChar c = e[i];
        if (c == u'"' || c == u'\'') {
            const qsizetype end = e.indexOf(c, i + 1);
            if (end > i) i = end;
            continue;
        }
        if (c == u'(' || c == u'[' || c == u'{') ++depth;
        if (c == u')' || c == u']' || c == u'}') --depth;
        if (depth == 0 && c == wanted) return i;
    }
    return -1;
}

// Parentheses are removed only when the first one is closed by the last one. In "(a) || (b)" the
// first closes at index 2 and not at index 9, so the text is left alone.
QString unwrapped(QString e) {
    e = e.trimmed();
    while (e.startsWith(u'(') && e.endsWith(u')') && topLevel(e, u')') == e.size() - 1) e = e.mid(1, e.size() - 2).trimmed();
    return e;
}

// Splits "x op y" at the first top-level op ("&&" or "||").
std::optional<std::pair<QString, QString>> splitAt(const QString &e, const QString &op) {
    int depth = 0;
    for (qsizetype i = 0; i + 1 < e.size(); ++i) {
        const QChar c = e[i];
        if (c == u'(' || c == u'[') ++depth;
        if (c == u')' || c == u']') --depth;
        if (depth == 0 && e.mid(i, 2) == op) return std::pair{e.left(i), e.mid(i + 2)};
    }
    return std::nullopt;
}

// An atom by its last part: a component reads its own "active" where its user reads "tile.active".
QString atomName(const QString &atom) {
    const QString e = squeezed(atom);
    return e.contains(u'(') || e.contains(u'=') || e.contains(u'<') || e.contains(u'>') ? e : e.section(u'.', -1);
}

// Takes a condition apart in the same order as holds does. The two must stay in step, because
// holds reads an atom that was not collected here as false.
void atomsOf(const QString &condition, QSet<QString> &atoms) {
    const QString e = unwrapped(condition);
    if (const auto both = splitAt(e, u"||"_s).value_or(splitAt(e, u"&&"_s).value_or(std::pair<QString, QString>{}));
        !both.first.isEmpty()) {
        atomsOf(both.first, atoms);
        atomsOf(both.second, atoms);
    } else if (e.startsWith(u'!') && !e.startsWith(u"!=")) {
        atomsOf(e.mid(1), atoms);
    } else {
        atoms.insert(atomName(e));
    }
}

// Splitting at || before && gives && the tighter binding: "a || b && c" is read as a, or both b
// and c.
bool holds(const QString &condition, const Assignment &a) {
    const QString e = unwrapped(condition);
    if (const auto either = splitAt(e, u"||"_s)) return holds(either->first, a) || holds(either->second, a);
    if (const auto both = splitAt(e, u"&&"_s)) return holds(both->first, a) && holds(both->second, a);
    if (e.startsWith(u'!') && !e.startsWith(u"!=")) return !holds(e.mid(1), a);
    if (e == u"true") return true;
    return a.value(atomName(e), false);
}

// The choices' conditions of an expression, for the atoms to assign.
void conditionAtoms(const QString &expression, QSet<QString> &atoms) {
    const QString e = unwrapped(expression);
    const qsizetype question = topLevel(e, u'?');
    // An expression without a choice adds no atoms, which keeps the number of cases in pairsFor
    // down.
    if (question < 0) return;
    const qsizetype colon = topLevel(e, u':', question + 1);
    if (colon < 0) return;
    atomsOf(e.left(question), atoms);
    conditionAtoms(e.mid(question + 1, colon - question - 1), atoms);
    conditionAtoms(e.mid(colon + 1), atoms);
}

// Follows one path through the choices. For "a ? x : b ? y : z" with a false and b true, the part
// after the first colon is evaluated again and gives y.
QString valueUnder(const QString &expression, const Assignment &a) {
    const QString e = unwrapped(expression);
    const qsizetype question = topLevel(e, u'?');
    if (question < 0) return e;
    const qsizetype colon = topLevel(e, u':', question + 1);
    if (colon < 0) return e;
    return holds(e.left(question), a) ? valueUnder(e.mid(question + 1, colon - question - 1), a)
                                      : valueUnder(e.mid(colon + 1), a);
}

// A state a control shows while it cannot be used (disabled, busy) needs no contrast.
bool inactive(const Assignment &a) {
    for (auto it = a.cbegin(); it != a.cend(); ++it) {
        const QString &atom = it.key();
        if ((atom == u"enabled" && !it.value()) || (atom.contains(u"busy", Qt::CaseInsensitive) && it.value()))
            return true;
    }
    return false;
}

// ---- kinds of type --------------------------------------------------------------------------------

enum class Base { Text, Rectangle, Popup, Positioner, Other };

// Foregrounds handed on by name, with the contrast each needs.
const QHash<QString, double> &foregroundBindings() {
    static const QHash<QString, double> names = {
        {u"iconColor"_s, 3.0}, {u"textColor"_s, 4.5}, {u"inkColor"_s, 4.5},    {u"linkColor"_s, 4.5},
        {u"codeColor"_s, 4.5}, {u"ringColor"_s, 3.0}, {u"strokeColor"_s, 3.0}, {u"placeholderTextColor"_s, 4.5},
    };
    return names;
}

// A file's objects, with the inline components it defines.
struct Scope {
    QString file;
    QList<Object> objects;
    QHash<QString, int> components;  // inline component -> its root
};

Scope scopeFromText(const QString &file, const QString &text) {
    Scope s{file, Parser(text).parse(), {}};
    // The parser returns only the objects, so the table of inline components is rebuilt from the
    // "__component" bindings.
    for (int i = 0; i < s.objects.size(); ++i)
        if (s.objects[i].bindings.contains(QStringLiteral("__component")))
            s.components.insert(s.objects[i].bindings.value(QStringLiteral("__component")), i);
    return s;
}

// A colour named by a property of the file ("art.onAccent", "surfaceColor") is read as that
// property's own binding, a few steps deep.
// `rootProperty` names the first property read from a component's root: one its user may set.
QString throughProperties(const Scope &scope, int index, QString expression, QString *rootProperty = nullptr) {
    static const QRegularExpression reference(QStringLiteral(R"(^(?:(\w+)\.)?(\w+)$)"));
    // Four steps at most, which also ends bindings that refer to each other in a circle. With
    // "art.onAccent", the object whose id is art is looked up and its onAccent binding takes the
    // place of the reference; a name that is already a colour role stops the search.
    for (int step = 0; step < 4; ++step) {
        const QRegularExpressionMatch m = reference.match(squeezed(expression));
        if (!m.hasMatch() || colourRoles().contains(m.captured(2))) break;
        const QString owner = m.captured(1);
        const QString name = m.captured(2);
        int found = -1;
        if (!owner.isEmpty()) {
            for (int i = 0; i < scope.objects.size() && found < 0; ++i)
                if (scope.objects[i].bindings.value(QStringLiteral("id")) == owner) found = i;
        } else {
            // A name without an owner is looked for from the parent upwards, and the nearest
            // object that binds it wins.
            for (int at = scope.objects[index].parent; at >= 0 && found < 0; at = scope.objects[at].parent)
                if (scope.objects[at].bindings.contains(name)) found = at;
        }
        if (found < 0 || !scope.objects[found].bindings.contains(name)) break;
        // Only the first such property is kept, because that is the name a user of the component
        // would set to change the colour.
        if (rootProperty && rootProperty->isEmpty() && scope.objects[found].componentRoot) *rootProperty = name;
        expression = scope.objects[found].bindings.value(name);
        // The next name has to be looked up from where this binding stands, not from where the
        // search began.
        index = found;
    }
    return expression;
}

// An opacity that is missing or bound to an expression counts as 1, so only literal values weaken
// a colour.
double literalOpacity(const Object &o) {
    bool ok = false;
    const double value = o.bindings.value(QStringLiteral("opacity")).toDouble(&ok);
    return ok ? value : 1.0;
}

// An overlay that fades in (a hover shade): not what the text is drawn on.
bool isOverlay(const Object &o) {
    const QString opacity = o.bindings.value(QStringLiteral("opacity"));
    return !opacity.isEmpty() && opacity != u"1";
}

struct Resolved {
    Base base = Base::Other;
    QString colour;      // the colour the type's own definition binds
    QString background;  // the colour of the background the type's own definition holds
    bool icon = false;   // it sets the icon font
};

// Tells what a type name finally is by following definitions down to a known Qt Quick type. It
// keeps a reference to the table of files, so that table must outlive it.
class Types {
public:
    Types(const QHash<QString, Scope> &files) : m_files(files) {}

    Resolved resolve(const Scope &scope, const QString &type, int depth = 0) const {
        static const QSet<QString> texts = {u"Text"_s,     u"Label"_s,     u"TextField"_s, u"TextArea"_s,
                                            u"TextInput"_s, u"TextEdit"_s};
        static const QSet<QString> popups = {u"Popup"_s, u"Menu"_s, u"Dialog"_s, u"Drawer"_s, u"ToolTip"_s};
        static const QSet<QString> positioners = {u"Row"_s,        u"Column"_s,     u"Flow"_s, u"Grid"_s,
                                                  u"RowLayout"_s,  u"ColumnLayout"_s, u"GridLayout"_s,
                                                  u"ListView"_s,   u"GridView"_s,  u"Repeater"_s};
        Resolved r;
        if (texts.contains(type)) r.base = Base::Text;
        if (type == u"Rectangle") r.base = Base::Rectangle;
        if (popups.contains(type)) r.base = Base::Popup;
        if (positioners.contains(type)) r.base = Base::Positioner;
        // Known names are settled before any definition is looked up. The depth limit ends the
        // recursion for types that are defined through each other.
        if (r.base != Base::Other || depth > 8) return r;
        const auto [defining, root] = definition(scope, type);
        if (!root) return r;
        // The inner type is resolved first and the outer definition then overrides it. If the root
        // of Caption.qml is a Label that binds its colour to AppTheme.mutedInk, Caption resolves
        // to Text with that colour.
        r = resolve(*defining, root->type, depth + 1);
        if (root->bindings.contains(QStringLiteral("color"))) r.colour = root->bindings.value(QStringLiteral("color"));
        if (root->bindings.value(QStringLiteral("font.family")).contains(u"iconFontFamily")) r.icon = true;
        for (int held : root->children) {
            const Object &h = defining->objects[held];
            if (h.via == u"background" && resolve(*defining, h.type, depth + 1).base == Base::Rectangle &&
                !isOverlay(h))
                r.background = h.bindings.value(QStringLiteral("color"));
        }
        return r;
    }

    // The scope and root object that define a type: an inline component of `scope`, or a file.
    std::pair<const Scope *, const Object *> definition(const Scope &scope, const QString &type) const {
        if (const auto it = scope.components.constFind(type); it != scope.components.cend())
            return {&scope, &scope.objects[*it]};
        if (const auto it = m_files.constFind(type); it != m_files.cend() && !it->objects.isEmpty())
            return {&*it, &it->objects.first()};
        return {nullptr, nullptr};
    }

    const QHash<QString, Scope> &files() const { return m_files; }

private:
    const QHash<QString, Scope> &m_files;
};

// The painted surfaces beneath an object, nearest first, as colour expressions (a choice among
// them stays a choice); with the object just above each, for the opacity between.
struct Surface {
    QString colour;
    int holder;
};

struct Beneath {
    QList<Surface> surfaces;
    // Where the walk left the file: the component or file root whose users hold the rest.
    int leftAt = -1;
};

Beneath surfacesBeneath(const Scope &scope, const Types &types, int index) {
    Beneath out;
    // Gives the colour an object paints, or none if it is no rectangle, fades or is transparent. A
    // colour bound at the object itself goes before the one its type defines.
    const auto painted = [&](int at) -> std::optional<QString> {
        const Object &o = scope.objects[at];
        const Resolved r = types.resolve(scope, o.type);
        if (r.base != Base::Rectangle || isOverlay(o)) return std::nullopt;
        const QString colour = throughProperties(scope, at, o.bindings.value(QStringLiteral("color"), r.colour));
        if (isTransparent(colour)) return std::nullopt;
        // Shown only at times: a choice between its colour and none.
        const QString visible = o.bindings.value(QStringLiteral("visible"));
        // Writing the condition as a choice lets the later steps treat it like any other. With
        // tile.active false the surface evaluates to "transparent" and the next one counts.
        if (!visible.isEmpty() && visible != u"true")
            return QStringLiteral("(%1) ? (%2) : \"transparent\"").arg(visible, colour);
        return colour;
    };
    const auto anchored = [](const Object &o) {
        return o.bindings.contains(QStringLiteral("anchors.fill")) || o.bindings.contains(QStringLiteral("anchors.centerIn"));
    };
    int child = index;
    // Climbs from the object to the root while child remembers the step below. The starting object
    // adds only its background, since its own colour is not beneath itself.
    for (int at = index; at >= 0; child = at, at = scope.objects[at].parent) {
        const Object &o = scope.objects[at];
        const Resolved kind = types.resolve(scope, o.type);
        if (at != index) {
            // When the walk comes up from an object's background, that object's own colour is not
            // added as a surface.
            if (const auto colour = painted(at); colour && scope.objects[child].via != u"background")
                out.surfaces.append({*colour, at});
            // The nearest earlier sibling that lies beneath: one that fills or centres in the
            // parent, or, in a drawing of items placed by hand, the last one drawn before.
            if (kind.base != Base::Positioner) {
                const Object &c = scope.objects[child];
                for (qsizetype k = o.children.indexOf(child) - 1; k >= 0; --k) {
                    const Object &s = scope.objects[o.children[k]];
                    // Objects held by a property, such as a background, are not ordinary siblings;
                    // backgrounds are handled separately below.
                    if (!s.via.isEmpty()) continue;
                    const auto colour = painted(o.children[k]);
                    if (!colour) continue;
                    if (s.bindings.value(QStringLiteral("anchors.fill")) == u"parent" ||
                        s.bindings.value(QStringLiteral("anchors.centerIn")) == u"parent" || (!anchored(s) && !anchored(c))) {
                        out.surfaces.append({*colour, o.children[k]});
                        break;
                    }
                }
            }
        }
        // A background given at the use replaces the one from the type's definition, even if it
        // paints nothing. The object the walk came from is left out, so a background does not lie
        // beneath its own contents.
        bool ownBackground = false;
        for (int held : o.children)
            if (held != child && scope.objects[held].via == u"background") {
                ownBackground = true;
                if (const auto colour = painted(held)) out.surfaces.append({*colour, held});
            }
        if (!ownBackground && !kind.background.isEmpty() && !isTransparent(kind.background))
            out.surfaces.append({kind.background, at});
        // A popup is drawn on its own background, not on the page it is declared in.
        if (kind.base == Base::Popup) return out;
        // The surfaces found so far belong to the component itself; usesOf adds those of the
        // places that use it, starting from leftAt.
        if (o.componentRoot) {
            out.leftAt = at;
            return out;
        }
    }
    return out;
}

struct Foreground {
    int object;
    QString what;
    QString expression;
    int line;
    double minRatio;
    QString rootProperty;  // the root's property the colour comes from, which a use may set
};

// An object can give several foregrounds: its own text colour and each colour it hands on by a
// listed name. A text whose colour is neither bound nor set by its type gives none.
QList<Foreground> foregroundsOf(const Scope &scope, const Types &types, int index) {
    const Object &o = scope.objects[index];
    const Resolved kind = types.resolve(scope, o.type);
    QList<Foreground> out;
    if (kind.base == Base::Text) {
        // Either the type or the object itself may set the icon font, and in both cases the lower
        // ratio of 3.0 applies instead of 4.5.
        const bool icon = kind.icon || o.bindings.value(QStringLiteral("font.family")).contains(u"iconFontFamily");
        QString rootProperty;
        const QString colour =
            throughProperties(scope, index, o.bindings.value(QStringLiteral("color"), kind.colour), &rootProperty);
        if (!colour.isEmpty())
            out.append({index, o.type + QStringLiteral(" color"), colour,
                        o.bindingLines.value(QStringLiteral("color"), o.line), icon ? 3.0 : 4.5, rootProperty});
    }
    for (auto it = foregroundBindings().cbegin(); it != foregroundBindings().cend(); ++it)
        if (o.bindings.contains(it.key())) {
            QString rootProperty;
            const QString colour = throughProperties(scope, index, o.bindings.value(it.key()), &rootProperty);
            out.append({index, it.key(), colour, o.bindingLines.value(it.key()), it.value(), rootProperty});
        }
    return out;
}

// The surfaces a foreground may be drawn on, nearest first, with what must hold for it to show
// there, and the colour a use gives it in place of the definition's own.
struct Chain {
    QList<Surface> surfaces;
    QStringList shownWhen;
    std::optional<QString> foreground;
};

// Every "visible" and "enabled" from an object up to its component's root.
QStringList shownWhenOf(const Scope &scope, int index) {
    QStringList out;
    for (int at = index; at >= 0; at = scope.objects[at].parent) {
        for (const QString &name : {u"visible"_s, u"enabled"_s}) {
            const QString condition = scope.objects[at].bindings.value(name);
            if (!condition.isEmpty() && condition != u"true") out.append(condition);
        }
        // Conditions above the root belong to another component and are gathered separately for
        // each use.
        if (scope.objects[at].componentRoot) break;
    }
    return out;
}

// Combines foregrounds, surfaces and uses into pairs. It refers to the file table given to it
// through Types, so that table has to live as long as the Finder.
class Finder {
public:
    explicit Finder(const QHash<QString, Scope> &files) : m_types(files) {}

    QList<Pair> pairsOf(const Scope &scope) const {
        QList<Pair> out;
        for (int i = 0; i < scope.objects.size(); ++i) {
            // A type's own root is checked where it is used, with the colour the use gives it.
            if (scope.objects[i].componentRoot) continue;
            for (const Foreground &fg : foregroundsOf(scope, m_types, i)) {
                const Beneath beneath = surfacesBeneath(scope, m_types, i);
                QList<Chain> chains;
                // leftAt stays -1 only when the walk ended at a popup, whose surfaces are complete
                // without looking at uses.
                if (beneath.leftAt < 0) {
                    chains.append({beneath.surfaces, {}, std::nullopt});
                } else {
                    for (Chain use : usesOf(scope, beneath.leftAt, fg)) {
                        // The component's own surfaces come first because they lie nearer to the
                        // foreground than those of its user.
                        use.surfaces = beneath.surfaces + use.surfaces;
                        chains.append(use);
                    }
                }
                for (const Chain &chain : chains) {
                    Foreground drawn = fg;
                    if (chain.foreground) drawn.expression = *chain.foreground;
                    if (drawn.expression.contains(u"readableOn")) continue;
                    out += pairsFor(scope, drawn, chain);
                }
            }
        }
        return out;
    }

private:
    // The surfaces beneath each use of the component or file whose root is `root`; one empty chain
    // (its user's surface) when nothing uses it here.
    QList<Chain> usesOf(const Scope &scope, int root, const Foreground &fg) const {
        QList<Chain> out;
        const QString component = scope.objects[root].bindings.value(QStringLiteral("__component"));
        const auto usesIn = [&](const Scope &user, const QString &type) {
            for (int u = 0; u < user.objects.size(); ++u) {
                const Object &use = user.objects[u];
                if (use.type != type) continue;
                // Uses are followed one level up: if the surfaces in the user's file run out as
                // well, the user's own users are not visited.
                Chain chain{surfacesBeneath(user, m_types, u).surfaces, shownWhenOf(user, u), std::nullopt};
                // Its colours are the user's file's: no holder of this file stands between.
                for (Surface &s : chain.surfaces) s.holder = -1;
                // The value set at the use is resolved in the user's scope, since its names refer
                // to objects of that file. For a component that reads its text colour from tint, a
                // use with "tint: AppTheme.warning" is checked with warning.
                if (!fg.rootProperty.isEmpty() && use.bindings.contains(fg.rootProperty))
                    chain.foreground = throughProperties(user, u, use.bindings.value(fg.rootProperty));
                // A use with no known surface says nothing about contrast and is dropped.
                if (!chain.surfaces.isEmpty()) out.append(chain);
            }
        };
        if (!component.isEmpty()) {
            // An inline component is looked for only in its own file. A file's root is looked for
            // in all other files under the file's base name, which is its type name in QML.
            usesIn(scope, component);
        } else if (root == 0) {
            const QString type = QFileInfo(scope.file).completeBaseName();
            for (const Scope &user : m_types.files())
                if (user.file != scope.file) usesIn(user, type);
        }
        if (out.isEmpty()) out.append(Chain{});
        return out;
    }

    // Goes through the combinations of true and false for the conditions involved and notes the
    // colours each one shows. Conditions are treated as independent, so combinations that cannot
    // occur at run time are tried as well.
    QList<Pair> pairsFor(const Scope &scope, const Foreground &fg, const Chain &chain) const {
        // What must hold for the foreground to show and be usable: every "visible" and "enabled" on
        // its way up, through its use.
        const QStringList shownWhen = shownWhenOf(scope, fg.object) + chain.shownWhen;
        QSet<QString> atoms;
        for (const QString &condition : shownWhen) atomsOf(condition, atoms);
        const QString text = scope.objects[fg.object].bindings.value(QStringLiteral("text"));
        // The text may be a choice too, and which text shows decides below whether the lower ratio
        // for symbols applies.
        conditionAtoms(text, atoms);
        conditionAtoms(fg.expression, atoms);
        for (const Surface &s : chain.surfaces) conditionAtoms(s.colour, atoms);
        const QStringList names(atoms.cbegin(), atoms.cend());
        QList<Pair> out;
        // Three atoms give 8 cases. The limit of ten keeps this at 1024; atoms beyond it stay
        // unassigned and read as false, and since the names come from a hash set, which ones those
        // are is not fixed.
        const qsizetype cases = qsizetype(1) << std::min<qsizetype>(names.size(), 10);
        for (qsizetype bits = 0; bits < cases; ++bits) {
            Assignment a;
            // Bit k holds the value of names[k]: with three atoms, case 5 sets the first and third
            // to true and the second to false.
            for (qsizetype k = 0; k < names.size() && k < 10; ++k) a.insert(names[k], (bits >> k) & 1);
            if (inactive(a) || std::any_of(shownWhen.cbegin(), shownWhen.cend(),
                                           [&](const QString &c) { return !holds(c, a); }))
                continue;
            std::optional<ColourSpec> front = colourOf(valueUnder(fg.expression, a));
            // A foreground that is transparent or not understood in this case cannot be judged, so
            // the case gives no pair.
            if (!front) continue;
            // The first surface that paints under this assignment, and the opacity up to it.
            std::optional<ColourSpec> back;
            bool unknown = false;
            // -2 matches no object, so when no surface is found the opacities are multiplied all
            // the way up to the root.
            int holder = -2;
            for (const Surface &s : chain.surfaces) {
                const QString value = valueUnder(s.colour, a);
                if (isTransparent(value)) continue;
                back = colourOf(value);
                // A surface that paints an unreadable colour ends the search. Going on to the one
                // behind it would report a pair that is not what the user sees.
                unknown = !back;  // a colour of the screen's own (a todo's)
                holder = s.holder;
                break;
            }
            if (unknown) continue;
            // Opacity applies to everything inside an object, so the factors multiply: a colour
            // with alpha 0.6 inside a parent with opacity 0.5 counts as 0.3. The holder of the
            // surface is left out.
            double opacity = 1.0;
            for (int at = fg.object; at >= 0 && at != holder; at = scope.objects[at].parent)
                opacity *= literalOpacity(scope.objects[at]);
            front->alpha *= opacity;
            // A bullet or other lone symbol is a graphic, not a word.
            const QString shownText = valueUnder(text, a);
            // The text still has its quotes here, so a single character has size 3. A literal
            // bullet qualifies, while "a" and "7" do not.
            const bool symbol = shownText.size() == 3 && (shownText[0] == u'"' || shownText[0] == u'\'') &&
                                !shownText[1].isLetterOrNumber();
            Pair pair{scope.file, fg.line, fg.what, *front, back, symbol ? std::min(fg.minRatio, 3.0) : fg.minRatio};
            // Many cases differ only in conditions that change no colour, so equal pairs are kept
            // once. This holds for a single chain; two uses on the same surface still give two
            // entries.
            const bool seen = std::any_of(out.cbegin(), out.cend(), [&](const Pair &p) {
                return p.foreground == pair.foreground && p.background == pair.background;
            });
            if (!seen) out.append(pair);
        }
        return out;
    }

    Types m_types;
};

}  // namespace

// Gives "mutedInk" for a full colour and "mutedInk at 0.6" for a weakened one; a fixed colour
// shows its hex value in place of the role.
QString ColourSpec::text() const {
    const QString name = role.isEmpty() ? fixed : role;
    return alpha < 1.0 ? QStringLiteral("%1 at %2").arg(name).arg(alpha) : name;
}

// The texts go in through one arg call, so a percent sign in one of them is not taken for a
// placeholder. A missing background means that no surface was found in the files read.
QString Pair::text() const {
    return QStringLiteral("%1:%2 %3: %4 on %5").arg(file).arg(line).arg(what, foreground.text(),
                                                                         background ? background->text()
                                                                                    : QStringLiteral("its user's surface"));
}

// Decides which names count as colours. A name not listed here is followed as a property by
// throughProperties and, if that leads nowhere, its cases are skipped, so a new role has to be
// added before it is checked.
const QStringList &colourRoles() {
    static const QStringList roles = {
        u"pageBackground"_s, u"sheetBackground"_s, u"cardBackground"_s, u"ink"_s,          u"headingInk"_s,
        u"strongInk"_s,      u"mutedInk"_s,        u"accent"_s,         u"accentSoft"_s,   u"highlight"_s,
        u"highlightSoft"_s,  u"highlightMid"_s,    u"outline"_s,        u"outlineVariant"_s, u"onHighlight"_s,
        u"warning"_s,        u"cardColor"_s,       u"errorColor"_s,     u"onError"_s,      u"onAccentSoft"_s,
        u"snackBarBackground"_s, u"snackBarText"_s, u"snackBarAction"_s, u"menuHighlight"_s, u"onMenuHighlight"_s};
    return roles;
}

QList<Pair> pairsOf(const QString &file, const QString &text, const QHash<QString, QString> &typeTexts) {
    QHash<QString, Scope> files;
    // The keys are type names. Adding the suffix gives each scope a file name from which usesOf
    // can derive the same type name again.
    for (auto it = typeTexts.cbegin(); it != typeTexts.cend(); ++it)
        files.insert(it.key(), scopeFromText(it.key() + QStringLiteral(".qml"), it.value()));
    return Finder(files).pairsOf(scopeFromText(file, text));
}

// Reads the whole folder before checking anything, because a component's surfaces may come from
// any other file in it. Files that cannot be opened are skipped.
QList<Pair> pairsUnder(const QString &folder) {
    QHash<QString, Scope> files;
    for (QDirIterator it(folder, {QStringLiteral("*.qml")}, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
        const QString path = it.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) continue;
        // The key is the base name alone, as QML refers to types that way. Of two files with the
        // same name in different subfolders, only the one read last is kept.
        files.insert(QFileInfo(path).completeBaseName(),
                     scopeFromText(QDir(folder).relativeFilePath(path), QString::fromUtf8(file.readAll())));
    }
    const Finder finder(files);
    QList<Pair> out;
    // The order of the files follows the hash table and not the folder, so callers should not
    // depend on the order of the pairs.
    for (const Scope &scope : files) out += finder.pairsOf(scope);
    return out;
}

}  // namespace qml_colour_pairs
