#include "support/pocketbase_filter.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <stdexcept>

namespace {
enum class TokenType { Identifier, Text, Number, Sign, Join, Open, Close, End };

struct Token {
    TokenType type;
    QString text;
};

bool isIdentifierStart(QChar c) { return c.isLetter() || c == QLatin1Char('_') || c == QLatin1Char('@') || c == QLatin1Char('#'); }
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
            qsizetype j = i + 1;
            while (j < n && (s[j].isDigit() || s[j] == QLatin1Char('.'))) ++j;
            out.append({TokenType::Number, s.mid(i, j - i)});
            i = j;
        } else if (c == QLatin1Char('&') || c == QLatin1Char('|')) {
            if (i + 1 >= n || s[i + 1] != c) throw std::invalid_argument("invalid join operator");
            out.append({TokenType::Join, s.mid(i, 2)});
            i += 2;
        } else if (isSignChar(c)) {
            qsizetype j = i;
            while (j < n && isSignChar(s[j])) ++j;
            QString sign = s.mid(i, j - i);
            static const QStringList known{QStringLiteral("="),  QStringLiteral("!="), QStringLiteral(">"),
                                           QStringLiteral(">="), QStringLiteral("<"),  QStringLiteral("<="),
                                           QStringLiteral("~"),  QStringLiteral("!~")};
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

struct PocketBaseFilter::Node {
    enum Kind { And, Or, Compare } kind = Compare;
    std::unique_ptr<Node> left, right;
    Token lhs, rhs;
    QString sign;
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
    const Token &peek() const { return m_tokens[m_pos]; }
    Token take() { return m_tokens[m_pos++]; }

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

struct Value {
    QJsonValue value;
    bool numeric = false;
};

Value resolveOperand(const Token &t, const PocketBaseFilter::Resolver &resolve) {
    switch (t.type) {
    case TokenType::Text: return {QJsonValue(t.text), false};
    case TokenType::Number: return {QJsonValue(t.text.toDouble()), true};
    default: break;
    }
    if (t.text == QLatin1String("true")) return {QJsonValue(1), true};
    if (t.text == QLatin1String("false")) return {QJsonValue(0), true};
    if (t.text == QLatin1String("null")) return {QJsonValue(QJsonValue::Null), false};
    const auto found = resolve(t.text);
    if (!found) throw std::invalid_argument("unknown field");
    return {found->value, found->numeric};
}

QString asText(const QJsonValue &v) {
    switch (v.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined: return QString();
    case QJsonValue::Bool: return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QJsonValue::Double: return QString::number(v.toDouble(), 'g', 17);
    case QJsonValue::String: return v.toString();
    case QJsonValue::Array: return QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object: return QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
    }
    return QString();
}

std::optional<double> asNumber(const QJsonValue &v) {
    if (v.isDouble()) return v.toDouble();
    if (v.isBool()) return v.toBool() ? 1.0 : 0.0;
    if (v.isNull() || v.isUndefined()) return 0.0;
    bool ok = false;
    const double d = v.toString().toDouble(&ok);
    if (ok) return d;
    return std::nullopt;
}

bool compare(const Value &a, const Value &b, const QString &sign) {
    if (sign == QLatin1String("~") || sign == QLatin1String("!~")) {
        const bool contains = asText(a.value).contains(asText(b.value), Qt::CaseInsensitive);
        return sign == QLatin1String("~") ? contains : !contains;
    }
    int order = 0;
    const auto na = asNumber(a.value), nb = asNumber(b.value);
    if ((a.numeric || b.numeric) && na && nb)
        order = *na < *nb ? -1 : (*na > *nb ? 1 : 0);
    else
        order = asText(a.value).compare(asText(b.value));
    if (sign == QLatin1String("=")) return order == 0;
    if (sign == QLatin1String("!=")) return order != 0;
    if (sign == QLatin1String(">")) return order > 0;
    if (sign == QLatin1String(">=")) return order >= 0;
    if (sign == QLatin1String("<")) return order < 0;
    return order <= 0;  // "<="
}

bool evaluate(const Node &n, const PocketBaseFilter::Resolver &resolve) {
    switch (n.kind) {
    case Node::And: return evaluate(*n.left, resolve) && evaluate(*n.right, resolve);
    case Node::Or: return evaluate(*n.left, resolve) || evaluate(*n.right, resolve);
    case Node::Compare: return compare(resolveOperand(n.lhs, resolve), resolveOperand(n.rhs, resolve), n.sign);
    }
    return false;
}
}  // namespace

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

bool PocketBaseFilter::matches(const Resolver &resolve) const {
    if (!m_root) return true;
    return evaluate(*m_root, resolve);
}
