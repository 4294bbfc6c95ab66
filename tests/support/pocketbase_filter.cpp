/*
 * Turns a filter text into a tree of comparisons and tests rows against it. Parsing splits the
 * text into tokens and builds the tree by recursive descent; binding walks the tree and gives each
 * side of a comparison a slot or a fixed value; matching evaluates the tree and fetches slot
 * values through a callback. Binding must come before matching, since an unbound identifier would
 * be compared as an empty text. Bad syntax and unknown fields are reported as
 * std::invalid_argument, and a blank text gives a filter without a tree, which passes every row.
 */
#include "support/pocketbase_filter.h"

#include <QtCore/QList>
#include <stdexcept>

namespace {
enum class TokenType { Identifier, Text, Number, Sign, Join, Open, Close, End };

// The type has to travel with the text: the quoted text 'true' and the bare word true both carry
// the text true, and only the type tells bindSide that the first one is not a boolean.
struct Token {
    TokenType type;
    QString text;
};

bool isIdentifierStart(QChar c) {
    return c.isLetter() || c == QLatin1Char('_') || c == QLatin1Char('@') || c == QLatin1Char('#');
}
// Dots and colons are accepted after the first character, so @request.auth.id comes out as a
// single identifier.
bool isIdentifierPart(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('.') || c == QLatin1Char('@') ||
           c == QLatin1Char(':') || c == QLatin1Char('#');
}
bool isSignChar(QChar c) {
    return c == QLatin1Char('=') || c == QLatin1Char('!') || c == QLatin1Char('>') || c == QLatin1Char('<') ||
           c == QLatin1Char('~') || c == QLatin1Char('?');
}

QList<Token> tokenize(const QString &s) {
    QList<Token> out;
    qsizetype i = 0;
    const qsizetype n = s.size();
    while (i < n) {
        const QChar c = s[i];
        if (c.isSpace()) {
            ++i;
        } else if (c == QLatin1Char('(')) {
            out.append({TokenType::Open, QStringLiteral("(")});
            ++i;
        } else if (c == QLatin1Char(')')) {
            out.append({TokenType::Close, QStringLiteral(")")});
            ++i;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const QChar quote = c;
            QString raw;
            QChar prev;
            bool closed = false;
            ++i;
            while (i < n) {
                const QChar ch = s[i++];
                // The backslash is still in raw at this point and goes away after the loop. In
                // 'it\'s' the inner quote does not close the text, and the token ends up holding
                // it's.
                if (ch == quote && prev != QLatin1Char('\\')) {
                    closed = true;
                    break;
                }
                raw.append(ch);
                prev = ch;
            }
            if (!closed) throw std::invalid_argument("unterminated quoted text");
            raw.replace(QString(QLatin1Char('\\')) + quote, QString(quote));
            out.append({TokenType::Text, raw});
        } else if (c.isDigit() || (c == QLatin1Char('-') && i + 1 < n && s[i + 1].isDigit())) {
            // A minus sign belongs to a number only directly before a digit. Outside quotes, a
            // minus that no digit follows reaches the last branch and throws.
            qsizetype j = i + 1;
            while (j < n && (s[j].isDigit() || s[j] == QLatin1Char('.'))) ++j;
            out.append({TokenType::Number, s.mid(i, j - i)});
            i = j;
        } else if (c == QLatin1Char('&') || c == QLatin1Char('|')) {
            if (i + 1 >= n || s[i + 1] != c) throw std::invalid_argument("invalid join operator");
            out.append({TokenType::Join, s.mid(i, 2)});
            i += 2;
        } else if (isSignChar(c)) {
            // Takes the whole run of sign characters, so >= is not read as > followed by =. A run
            // that is not in the list, such as =!, throws.
            qsizetype j = i;
            while (j < n && isSignChar(s[j])) ++j;
            QString sign = s.mid(i, j - i);
            static const QStringList known{QStringLiteral("="),  QStringLiteral("!="), QStringLiteral(">"),
                                           QStringLiteral(">="), QStringLiteral("<"),  QStringLiteral("<="),
                                           QStringLiteral("~"),  QStringLiteral("!~")};
            // The any-of forms are reduced to their plain forms here, so ?!= is stored as != and
            // compare needs no case for them.
            if (sign.startsWith(QLatin1Char('?'))) sign = sign.mid(1);
            if (!known.contains(sign)) throw std::invalid_argument("invalid sign operator");
            out.append({TokenType::Sign, sign});
            i = j;
        } else if (isIdentifierStart(c)) {
            qsizetype j = i + 1;
            while (j < n && isIdentifierPart(s[j])) ++j;
            out.append({TokenType::Identifier, s.mid(i, j - i)});
            i = j;
        } else {
            throw std::invalid_argument("unexpected character");
        }
    }
    out.append({TokenType::End, {}});
    return out;
}
}  // namespace

// And and Or nodes use only left and right; Compare nodes use only the tokens, the sign, the slots
// and the values. A slot of -1 means that the value beside it counts.
struct PocketBaseFilter::Node {
    enum Kind { And, Or, Compare } kind = Compare;
    std::unique_ptr<Node> left, right;
    Token lhs, rhs;
    QString sign;
    // After bind(): a slot to read, or a fixed value.
    int lhsSlot = -1, rhsSlot = -1;
    PocketBaseFilter::Operand lhsValue, rhsValue;
};

namespace {
using Node = PocketBaseFilter::Node;

class Parser {
public:
    explicit Parser(QList<Token> tokens) : m_tokens(std::move(tokens)) {}

    std::unique_ptr<Node> parseAll() {
        auto node = parseOr();
        if (peek().type != TokenType::End) throw std::invalid_argument("unexpected token after expression");
        return node;
    }

private:
    // No bounds check is needed: the list ends with an End token, and each place that could take
    // End throws at once, so m_pos is not read beyond it.
    const Token &peek() const { return m_tokens[m_pos]; }
    Token take() { return m_tokens[m_pos++]; }

    // Both sides of || are whole && chains, which is what makes && bind tighter: a = 1 || b = 2 &&
    // c = 3 puts the And node beneath the Or node. Longer chains lean to the left.
    std::unique_ptr<Node> parseOr() {
        auto left = parseAnd();
        while (peek().type == TokenType::Join && peek().text == QLatin1String("||")) {
            take();
            auto node = std::make_unique<Node>();
            node->kind = Node::Or;
            node->left = std::move(left);
            node->right = parseAnd();
            left = std::move(node);
        }
        return left;
    }

    std::unique_ptr<Node> parseAnd() {
        auto left = parsePrimary();
        while (peek().type == TokenType::Join && peek().text == QLatin1String("&&")) {
            take();
            auto node = std::make_unique<Node>();
            node->kind = Node::And;
            node->left = std::move(left);
            node->right = parsePrimary();
            left = std::move(node);
        }
        return left;
    }

    // A parenthesis starts again at parseOr, so a group may hold any expression. Without one,
    // exactly operand, sign, operand must follow; a lone field name is refused.
    std::unique_ptr<Node> parsePrimary() {
        if (peek().type == TokenType::Open) {
            take();
            auto inner = parseOr();
            if (take().type != TokenType::Close) throw std::invalid_argument("missing closing parenthesis");
            return inner;
        }
        auto node = std::make_unique<Node>();
        node->lhs = operand();
        const Token sign = take();
        if (sign.type != TokenType::Sign) throw std::invalid_argument("expected a comparison operator");
        node->sign = sign.text;
        node->rhs = operand();
        return node;
    }

    Token operand() {
        const Token t = take();
        if (t.type != TokenType::Identifier && t.type != TokenType::Text && t.type != TokenType::Number)
            throw std::invalid_argument("expected an operand");
        return t;
    }

    QList<Token> m_tokens;
    qsizetype m_pos = 0;
};

using Operand = PocketBaseFilter::Operand;

// Resetting the slot first lets a filter be bound again. Booleans become the numbers 1 and 0, and
// null becomes an empty text, so it equals an empty field. Literals are settled here without
// asking either callback.
void bindSide(const Token &t, int &slot, Operand &value, const std::function<int(const QString &)> &slotOf,
              const std::function<std::optional<Operand>(const QString &)> &constant) {
    slot = -1;
    switch (t.type) {
    case TokenType::Text: value = {t.text, 0, false}; return;
    case TokenType::Number: value = {t.text, t.text.toDouble(), true}; return;
    default: break;
    }
    if (t.text == QLatin1String("true")) {
        value = {QStringLiteral("1"), 1, true};
    } else if (t.text == QLatin1String("false")) {
        value = {QStringLiteral("0"), 0, true};
    } else if (t.text == QLatin1String("null")) {
        value = {QString(), 0, false};
    } else if (const auto fixed = constant ? constant(t.text) : std::nullopt) {
        // The constant callback is asked before slotOf, so a name it knows does not become a slot
        // even if a field has the same name.
        value = *fixed;
    } else {
        slot = slotOf(t.text);
        if (slot < 0) throw std::invalid_argument("unknown field");
    }
}

void bindNode(Node &n, const std::function<int(const QString &)> &slotOf,
              const std::function<std::optional<Operand>(const QString &)> &constant) {
    if (n.kind != Node::Compare) {
        bindNode(*n.left, slotOf, constant);
        bindNode(*n.right, slotOf, constant);
        return;
    }
    bindSide(n.lhs, n.lhsSlot, n.lhsValue, slotOf, constant);
    bindSide(n.rhs, n.rhsSlot, n.rhsValue, slotOf, constant);
}

// An empty text counts as 0, so a numeric field holding 0 equals null or ''. A text that is not a
// number gives none, and compare then falls back to comparing texts.
std::optional<double> asNumber(const Operand &o) {
    if (o.numeric) return o.number;
    if (o.text.isEmpty()) return 0.0;
    bool ok = false;
    const double d = o.text.toDouble(&ok);
    if (ok) return d;
    return std::nullopt;
}

// Numeric order applies only when at least one side is numeric and both can be read as numbers:
// the number 10 is above the text '9', but the text '10' sorts below the text '9'. Dates in the
// server's fixed-width format are texts, and their text order is also their time order.
bool compare(const Operand &a, const Operand &b, const QString &sign) {
    if (sign == QLatin1String("~") || sign == QLatin1String("!~")) {
        // An empty right side is contained in every text, so ~ '' passes each row and !~ '' passes
        // none.
        const bool contains = a.text.contains(b.text, Qt::CaseInsensitive);
        return sign == QLatin1String("~") ? contains : !contains;
    }
    int order = 0;
    std::optional<double> na, nb;
    if ((a.numeric || b.numeric) && (na = asNumber(a)) && (nb = asNumber(b)))
        order = *na < *nb ? -1 : (*na > *nb ? 1 : 0);
    else
        order = a.text.compare(b.text);
    if (sign == QLatin1String("=")) return order == 0;
    if (sign == QLatin1String("!=")) return order != 0;
    if (sign == QLatin1String(">")) return order > 0;
    if (sign == QLatin1String(">=")) return order >= 0;
    if (sign == QLatin1String("<")) return order < 0;
    return order <= 0;  // "<="
}

// The right side is skipped when the left one decides, so valueAt may not be called for every slot
// in the filter.
bool evaluate(const Node &n, const std::function<Operand(int)> &valueAt) {
    switch (n.kind) {
    case Node::And: return evaluate(*n.left, valueAt) && evaluate(*n.right, valueAt);
    case Node::Or: return evaluate(*n.left, valueAt) || evaluate(*n.right, valueAt);
    case Node::Compare:
        return compare(n.lhsSlot >= 0 ? valueAt(n.lhsSlot) : n.lhsValue,
                       n.rhsSlot >= 0 ? valueAt(n.rhsSlot) : n.rhsValue, n.sign);
    }
    return false;
}
}  // namespace

// These are defaulted here and not in the header because unique_ptr needs the complete Node type
// to destroy the tree, and Node is only defined in this file.
PocketBaseFilter::PocketBaseFilter() = default;
PocketBaseFilter::~PocketBaseFilter() = default;
PocketBaseFilter::PocketBaseFilter(PocketBaseFilter &&) noexcept = default;
PocketBaseFilter &PocketBaseFilter::operator=(PocketBaseFilter &&) noexcept = default;

PocketBaseFilter PocketBaseFilter::parse(const QString &text) {
    PocketBaseFilter f;
    if (text.trimmed().isEmpty()) return f;
    f.m_root = Parser(tokenize(text)).parseAll();
    return f;
}

void PocketBaseFilter::bind(const std::function<int(const QString &)> &slotOf,
                            const std::function<std::optional<Operand>(const QString &)> &constant) {
    if (m_root) bindNode(*m_root, slotOf, constant);
}

bool PocketBaseFilter::matches(const std::function<Operand(int)> &valueAt) const {
    if (!m_root) return true;
    return evaluate(*m_root, valueAt);
}
