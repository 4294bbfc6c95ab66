/*
 * Turns JSON text into a flat table of nodes and reads values back out of it on demand. The parser
 * walks the bytes once and appends nodes in document order, parents before children, each ending
 * with the index just past its subtree. Strings stay in the source text as offset and length and
 * are decoded when asked for, so the document must outlive the views that point into it. The views
 * navigate by node index, and the strict helpers at the end add type checks that throw
 * FormatError. Malformed text also throws FormatError.
 */
#include "core/json/json_reader.h"

#include "core/json/json_writer.h"
#include "core/app_error.h"

#include <QtCore/QJsonArray>
#include <bit>
#include <charconv>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Recursive-descent parser that fills the document's node table. Each parse method expects m_i on
// the first byte of its construct and leaves it just past the last one; blanks between tokens are
// skipped by the callers.
class JsonParser {
public:
    // Takes the text pointer and size once, so the document's text must be set before construction
    // and stay unchanged while parsing.
    JsonParser(JsonDocument &doc) : m_doc(doc), m_p(doc.m_text.constData()), m_n(doc.m_text.size()) {}

    void run() {
        // Reserve more than any realistic document needs: untouched pages cost nothing, while
        // growing the table midway would copy every node parsed so far.
        m_doc.m_nodes.reserve(static_cast<size_t>(m_n / 3) + 16);
        skipWs();
        parseValue(0);
        skipWs();
        // A complete value followed by more text is rejected: "1 2" fails at byte 2.
        if (m_i != m_n) error("unexpected text after the value");
    }

    // The root array's elements one by one, each parsed into the emptied node table.
    bool runElements(const std::function<void(const JsonValue &)> &onElement) {
        // Returns false when the root is not an array, before any callback; malformed text throws
        // instead, possibly after earlier elements were already delivered.
        skipWs();
        if (m_i >= m_n || m_p[m_i] != '[') return false;
        ++m_i;
        // Clearing the table for each element bounds memory by the largest element, but it also
        // means a JsonValue given to onElement is void once the callback returns. Depth starts at
        // 1 because the enclosing array counts as level 0, as it does in run().
        parseElements([&] {
            m_doc.m_nodes.clear();
            parseValue(1);
            onElement(m_doc.root());
        });
        skipWs();
        if (m_i != m_n) error("unexpected text after the value");
        return true;
    }

private:
    // Bounds the recursion and so the stack use. The root has depth 0, so 513 nested levels pass
    // and the next one throws.
    static constexpr int kMaxDepth = 512;

    // Reports m_i as the position, a byte offset rather than a character count, so m_i should
    // stand at the offending byte when this is called.
    [[noreturn]] void error(const char *what) {
        throw FormatError(QStringLiteral("Invalid JSON at byte %1: %2").arg(m_i).arg(QLatin1String(what)));
    }

    // May stop at the end of the text, so callers compare m_i with m_n before reading the next
    // byte.
    void skipWs() {
        while (m_i < m_n) {
            const char c = m_p[m_i];
            if (c == ' ' || c == '\n' || c == '\r' || c == '\t')
                ++m_i;
            else
                break;
        }
    }

    // Returns an index, not a reference: a later push may reallocate the table and would leave a
    // reference dangling.
    std::uint32_t push(JsonType t) {
        if (m_doc.m_nodes.size() >= 0xFFFFFFF0u) error("document too large");
        JsonDocument::Node n{};
        n.type = t;
        m_doc.m_nodes.push_back(n);
        return static_cast<std::uint32_t>(m_doc.m_nodes.size() - 1);
    }

    // Call this after all children are pushed, as it records the current table size as the end of
    // the subtree. A leaf gets its own index plus 1.
    void finish(std::uint32_t idx) { m_doc.m_nodes[idx].end = static_cast<std::uint32_t>(m_doc.m_nodes.size()); }

    bool literal(const char *word, size_t len) {
        // The length test comes first so that memcmp cannot read past the text. On a mismatch m_i
        // stays put, and parseValue reports the error at the word's first letter.
        if (static_cast<size_t>(m_n - m_i) >= len && std::memcmp(m_p + m_i, word, len) == 0) {
            m_i += static_cast<qsizetype>(len);
            return true;
        }
        return false;
    }

    void parseValue(int depth) {
        if (depth > kMaxDepth) error("nesting too deep");
        if (m_i >= m_n) error("unexpected end of text");
        const char c = m_p[m_i];
        switch (c) {
        case '{': parseObject(depth); return;
        case '[': parseArray(depth); return;
        case '"': parseString(); return;
        case 't':
            if (literal("true", 4)) {
                const auto idx = push(JsonType::Bool);
                m_doc.m_nodes[idx].b = true;
                finish(idx);
                return;
            }
            break;
        case 'f':
            if (literal("false", 5)) {
                const auto idx = push(JsonType::Bool);
                m_doc.m_nodes[idx].b = false;
                finish(idx);
                return;
            }
            break;
        case 'n':
            if (literal("null", 4)) {
                finish(push(JsonType::Null));
                return;
            }
            break;
        default:
            if (c == '-' || (c >= '0' && c <= '9')) {
                parseNumber();
                return;
            }
        }
        error("unexpected character");
    }

    // Checks the JSON grammar by hand before converting, since from_chars alone would accept forms
    // that JSON forbids, such as "1." or "01".
    void parseNumber() {
        const qsizetype start = m_i;
        if (m_p[m_i] == '-') ++m_i;
        if (m_i >= m_n) error("bad number");
        // A leading zero ends the integer part. In "01" the number is 0, and the caller then
        // rejects the leftover 1.
        if (m_p[m_i] == '0') {
            ++m_i;
        } else if (m_p[m_i] >= '1' && m_p[m_i] <= '9') {
            while (m_i < m_n && m_p[m_i] >= '0' && m_p[m_i] <= '9') ++m_i;
        } else {
            error("bad number");
        }
        // A fraction or an exponent makes the value a Real even when it is whole: "1.0" and "1e2"
        // are not stored as Integer.
        bool real = false;
        if (m_i < m_n && m_p[m_i] == '.') {
            real = true;
            ++m_i;
            const qsizetype digits = m_i;
            while (m_i < m_n && m_p[m_i] >= '0' && m_p[m_i] <= '9') ++m_i;
            if (m_i == digits) error("bad number");
        }
        if (m_i < m_n && (m_p[m_i] == 'e' || m_p[m_i] == 'E')) {
            real = true;
            ++m_i;
            if (m_i < m_n && (m_p[m_i] == '+' || m_p[m_i] == '-')) ++m_i;
            const qsizetype digits = m_i;
            while (m_i < m_n && m_p[m_i] >= '0' && m_p[m_i] <= '9') ++m_i;
            if (m_i == digits) error("bad number");
        }
        const char *b = m_p + start;
        const char *e = m_p + m_i;
        if (!real) {
            std::int64_t v = 0;
            auto res = std::from_chars(b, e, v);
            if (res.ec == std::errc() && res.ptr == e) {
                const auto idx = push(JsonType::Integer);
                m_doc.m_nodes[idx].i = v;
                finish(idx);
                return;
            }
            // Too large for 64 bits: keep it as a real rather than fail.
        }
        // Also reached by integers that overflow: 9223372036854775808 is one past the 64-bit
        // maximum and becomes a Real, with a double's precision.
        double d = 0;
        auto res = std::from_chars(b, e, d);
        if (res.ptr != e) error("bad number");
        const auto idx = push(JsonType::Real);
        m_doc.m_nodes[idx].d = d;
        finish(idx);
    }

    // Finds the end of a key or a string value and validates its escapes without decoding them.
    // decodeString relies on this check and reads escapes without bounds tests of its own.
    void parseString() {
        ++m_i;  // opening quote
        const qsizetype start = m_i;
        bool escaped = false;
        while (true) {
            // Scan fast to the next quote, backslash or control character: sixteen bytes a step.
#if defined(__SSE2__)
            while (m_i + 16 <= m_n) {
                const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(m_p + m_i));
                // The unsigned maximum with 0x1F equals 0x1F just for bytes up to 0x1F. A signed
                // comparison would take UTF-8 bytes from 0x80 up as negative and stop on them:
                // 0xE4 stays 0xE4 here and passes, while 0x0A becomes 0x1F and is flagged.
                const __m128i control =
                    _mm_cmpeq_epi8(_mm_max_epu8(bytes, _mm_set1_epi8(0x1F)), _mm_set1_epi8(0x1F));
                const __m128i stop = _mm_or_si128(control, _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('"')),
                                                                        _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\\'))));
                // Bit k of the mask stands for byte k, so the count of trailing zeros is the
                // distance to the first stop: mask 0x28 moves m_i by 3.
                const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(stop));
                if (mask != 0) {
                    m_i += std::countr_zero(mask);
                    break;
                }
                m_i += 16;
            }
#endif
            // Handles the last bytes that do not fill a block of sixteen, and the whole string
            // where SSE2 is absent. After a hit above it stops at once, on the same byte.
            while (m_i < m_n) {
                const unsigned char c = static_cast<unsigned char>(m_p[m_i]);
                if (c == '"' || c == '\\' || c < 0x20) break;
                ++m_i;
            }
            if (m_i >= m_n) error("unterminated string");
            const char c = m_p[m_i];
            if (c == '"') break;
            if (c == '\\') {
                escaped = true;
                ++m_i;
                if (m_i >= m_n) error("unterminated string");
                // The byte after the backslash. strchr also matches the terminating zero of its
                // list, hence the separate test for 0, without which a zero byte would count as a
                // valid escape.
                const char e = m_p[m_i];
                if (e == 'u') {
                    for (int k = 1; k <= 4; ++k) {
                        if (m_i + k >= m_n || !std::isxdigit(static_cast<unsigned char>(m_p[m_i + k])))
                            error("bad \\u escape");
                    }
                    // Steps over the "u" and its four hex digits.
                    m_i += 5;
                } else if (std::strchr("\"\\/bfnrt", e) && e != 0) {
                    ++m_i;
                } else {
                    error("bad escape");
                }
                continue;
            }
            error("control character in string");
        }
        const auto idx = push(JsonType::String);
        auto &node = m_doc.m_nodes[idx];
        node.escaped = escaped;
        // The range leaves out both quotes: for "hi" at byte 0, start is 1 and m_i is 3, giving
        // length 2. Both numbers fit 32 bits because the entry points refuse larger texts.
        node.s.offset = static_cast<std::uint32_t>(start);
        node.s.length = static_cast<std::uint32_t>(m_i - start);
        finish(idx);
        ++m_i;  // closing quote
    }

    // An array's elements after its '[', through its ']': `parseOne` reads each from m_i.
    template <class ParseOne>
    void parseElements(ParseOne &&parseOne) {
        // The empty array is settled here, because after a comma the loop demands another element.
        // "[1,]" therefore fails in parseValue on the bracket.
        skipWs();
        if (m_i < m_n && m_p[m_i] == ']') {
            ++m_i;
            return;
        }
        while (true) {
            skipWs();
            parseOne();
            skipWs();
            if (m_i >= m_n) error("unterminated array");
            if (m_p[m_i] == ',') {
                ++m_i;
                continue;
            }
            if (m_p[m_i] == ']') {
                ++m_i;
                return;
            }
            error("expected ',' or ']'");
        }
    }

    void parseArray(int depth) {
        ++m_i;
        // The array's node goes in before its elements, so the first element is at idx + 1. The
        // count is written through idx afterwards, as the elements may have moved the table.
        const auto idx = push(JsonType::Array);
        std::uint32_t count = 0;
        parseElements([&] {
            parseValue(depth + 1);
            ++count;
        });
        m_doc.m_nodes[idx].count = count;
        finish(idx);
    }

    // Stores each member as a key node directly followed by its value's subtree. A key is a single
    // String node, so the value is at the key's index plus 1. Repeated keys are all kept and
    // counted.
    void parseObject(int depth) {
        ++m_i;
        const auto idx = push(JsonType::Object);
        std::uint32_t count = 0;
        skipWs();
        if (m_i < m_n && m_p[m_i] == '}') {
            ++m_i;
        } else {
            while (true) {
                skipWs();
                // Also rejects a trailing comma, since a key must follow each comma.
                if (m_i >= m_n || m_p[m_i] != '"') error("expected a key");
                parseString();
                skipWs();
                if (m_i >= m_n || m_p[m_i] != ':') error("expected ':'");
                ++m_i;
                skipWs();
                parseValue(depth + 1);
                ++count;
                skipWs();
                if (m_i >= m_n) error("unterminated object");
                if (m_p[m_i] == ',') {
                    ++m_i;
                    continue;
                }
                if (m_p[m_i] == '}') {
                    ++m_i;
                    break;
                }
                error("expected ',' or '}'");
            }
        }
        m_doc.m_nodes[idx].count = count;
        finish(idx);
    }

    JsonDocument &m_doc;
    const char *m_p;
    qsizetype m_n;
    // Byte position of the next unread character, shared by all parse methods.
    qsizetype m_i = 0;
};

std::shared_ptr<JsonDocument> JsonDocument::parse(const QByteArray &utf8) {
    auto doc = std::make_shared<JsonDocument>();
    // Must come before the JsonParser is built, which takes its pointer and size from this text.
    doc->m_text = utf8;
    if (static_cast<quint64>(utf8.size()) >= 0xFFFFFFF0ull) throw FormatError(QStringLiteral("JSON text too large"));
    JsonParser(*doc).run();
    return doc;
}

// Visits a large root array without holding nodes for all of it. The document is local to this
// call, so callbacks must copy out what they want to keep.
bool JsonDocument::forEachArrayElement(const QByteArray &utf8,
                                       const std::function<void(const JsonValue &)> &onElement) {
    if (static_cast<quint64>(utf8.size()) >= 0xFFFFFFF0ull) throw FormatError(QStringLiteral("JSON text too large"));
    JsonDocument doc;
    doc.m_text = utf8;
    doc.m_nodes.reserve(4096);
    return JsonParser(doc).runElements(onElement);
}

// Goes through text so that a Qt value gets the same node table, and the same number rules, as
// parsed JSON.
std::shared_ptr<JsonDocument> JsonDocument::fromQt(const QJsonValue &value) { return parse(writeJson(value)); }

namespace {
// Expects a hex digit and does not check it; parseString has already refused other characters.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return c - 'A' + 10;
}
}  // namespace

// Converts the stored byte range to UTF-16. Text without escapes is converted in one go; otherwise
// plain runs are converted between escapes.
QString JsonDocument::decodeString(const Node &n) const {
    const char *p = m_text.constData() + n.s.offset;
    const qsizetype len = n.s.length;
    if (!n.escaped) {
        QString out = QString::fromUtf8(p, len);
        // The decoder sizes the text for one UTF-16 unit per byte: a Chinese text would keep three
        // times the room it needs for as long as it lives (a todo's title, for the whole run).
        if (out.size() < len) out.squeeze();
        return out;
    }
    QString out;
    // Enough for the result, as UTF-8 never needs more UTF-16 units than it has bytes and escapes
    // shrink.
    out.reserve(len);
    qsizetype runStart = 0;
    qsizetype i = 0;
    while (i < len) {
        if (p[i] != '\\') {
            ++i;
            continue;
        }
        // Flushes the plain bytes before the backslash. Cutting here cannot split a character,
        // because the backslash byte does not occur inside a multi-byte UTF-8 sequence.
        out.append(QString::fromUtf8(p + runStart, i - runStart));
        const char e = p[i + 1];
        i += 2;
        switch (e) {
        case 'n': out.append(QChar(u'\n')); break;
        case 'r': out.append(QChar(u'\r')); break;
        case 't': out.append(QChar(u'\t')); break;
        case 'b': out.append(QChar(u'\b')); break;
        case 'f': out.append(QChar(u'\f')); break;
        case 'u': {
            const char16_t u = static_cast<char16_t>((hexValue(p[i]) << 12) | (hexValue(p[i + 1]) << 8) |
                                                     (hexValue(p[i + 2]) << 4) | hexValue(p[i + 3]));
            out.append(QChar(u));
            i += 4;
            break;
        }
        default: out.append(QChar(static_cast<char16_t>(e))); break;  // " \ /
        }
        // The next plain run starts after the escape; the append behind the loop writes the last
        // one.
        runStart = i;
    }
    out.append(QString::fromUtf8(p + runStart, len - runStart));
    out.squeeze();
    return out;
}

// ---- views ---------------------------------------------------------------------------------------

JsonType JsonValue::type() const { return m_doc ? m_doc->node(m_index).type : JsonType::Null; }
bool JsonValue::toBool() const { return isBool() && m_doc->node(m_index).b; }
// A Real is truncated toward zero, so 2.9 reads as 2 and -2.9 as -2. Types other than numbers read
// as 0.
std::int64_t JsonValue::toInteger() const {
    if (isInteger()) return m_doc->node(m_index).i;
    if (isReal()) {
        // Casting a real beyond the 64-bit range (or NaN) is undefined: such a number reads as 0.
        const double d = m_doc->node(m_index).d;
        // The lower bound is included because -2^63 fits, the upper one excluded because 2^63 does
        // not. The test is negated so that NaN, which fails both comparisons, is caught too.
        if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0)) return 0;
        return static_cast<std::int64_t>(d);
    }
    return 0;
}
// Integers beyond 2^53 may be rounded by the conversion.
double JsonValue::toDouble() const {
    if (isReal()) return m_doc->node(m_index).d;
    if (isInteger()) return static_cast<double>(m_doc->node(m_index).i);
    return 0;
}
QString JsonValue::toString() const { return isString() ? m_doc->decodeString(m_doc->node(m_index)) : QString(); }
// No type check here: a view over another type reports size 0 and finds no keys. Use
// json::expectObject where a wrong type must fail.
JsonObject JsonValue::toObject() const { return JsonObject(m_doc, m_index); }
JsonArray JsonValue::toArray() const { return JsonArray(m_doc, m_index); }

bool JsonValue::equalsAscii(std::string_view text) const {
    if (!isString()) return false;
    const auto &n = m_doc->node(m_index);
    if (!n.escaped) return m_doc->rawString(n) == text;
    return toString() == QLatin1String(text.data(), static_cast<qsizetype>(text.size()));
}

// Gives the bytes without a copy, or nothing when the value is not a string or has escapes to
// decode; callers then fall back to toString(). The view must not outlive the document.
std::optional<std::string_view> JsonValue::unescapedUtf8() const {
    if (!isString()) return std::nullopt;
    const auto &n = m_doc->node(m_index);
    if (n.escaped) return std::nullopt;
    return m_doc->rawString(n);
}

// The articles are part of the names because json::fail puts them after "found".
const char *JsonValue::typeName() const {
    switch (type()) {
    case JsonType::Null: return "null";
    case JsonType::Bool: return "a boolean";
    case JsonType::Integer: return "an integer";
    case JsonType::Real: return "a fractional number";
    case JsonType::String: return "text";
    case JsonType::Array: return "a list";
    case JsonType::Object: return "an object";
    }
    return "?";
}

QJsonValue JsonValue::toQt() const {
    switch (type()) {
    case JsonType::Null: return QJsonValue(QJsonValue::Null);
    case JsonType::Bool: return QJsonValue(toBool());
    case JsonType::Integer: return QJsonValue(static_cast<qint64>(toInteger()));
    case JsonType::Real: return QJsonValue(toDouble());
    case JsonType::String: return QJsonValue(toString());
    case JsonType::Array: {
        QJsonArray a;
        for (const JsonValue v : toArray()) a.append(v.toQt());
        return a;
    }
    case JsonType::Object: return toObject().toQt();
    }
    return {};
}

// Jumps over the element's whole subtree. In [[1,2],3] the inner list is node 1 and ends at 4,
// which is the node of the 3.
JsonArray::iterator &JsonArray::iterator::operator++() {
    m_index = m_doc->node(m_index).end;
    return *this;
}
std::uint32_t JsonArray::size() const {
    const auto &n = m_doc->node(m_index);
    return n.type == JsonType::Array ? n.count : 0;
}
// For another type begin equals end, so a loop runs zero times. An empty array gives the same
// result, as its end is its index plus 1.
JsonArray::iterator JsonArray::begin() const {
    const auto &n = m_doc->node(m_index);
    return iterator(m_doc, n.type == JsonType::Array ? m_index + 1 : n.end);
}
JsonArray::iterator JsonArray::end() const { return iterator(m_doc, m_doc->node(m_index).end); }

std::uint32_t JsonObject::size() const {
    const auto &n = m_doc->node(m_index);
    return n.type == JsonType::Object ? n.count : 0;
}

bool JsonObject::keyEquals(std::uint32_t keyIndex, std::string_view key) const {
    const auto &k = m_doc->node(keyIndex);
    if (!k.escaped) return m_doc->rawString(k) == key;
    return m_doc->decodeString(k) == QLatin1String(key.data(), static_cast<qsizetype>(key.size()));
}

QString JsonObject::keyAt(std::uint32_t keyIndex) const { return m_doc->decodeString(m_doc->node(keyIndex)); }

// Skips the value's subtree to reach the next key. In {"a":[1,2],"b":3} key a is node 1 and its
// list node 2, which ends at 5, the node of key b. After the last member the result is the
// object's end.
std::uint32_t JsonObject::nextMember(std::uint32_t keyIndex) const { return m_doc->node(keyIndex + 1).end; }

// Linear search that starts where the previous hit left off, so reading keys in document order
// takes about one comparison each. A missing key costs one full pass and leaves the hint as it
// was.
std::optional<JsonValue> JsonObject::value(std::string_view key) const {
    const auto &obj = m_doc->node(m_index);
    if (obj.type != JsonType::Object || obj.count == 0) return std::nullopt;
    const std::uint32_t first = m_index + 1;
    const std::uint32_t end = obj.end;
    // A hint outside the object's range falls back to the first key. That covers a hit on the last
    // member, whose next index equals the end.
    std::uint32_t start = (m_hint > m_index && m_hint < end) ? m_hint : first;
    // From the hint to the end, then from the start to the hint.
    for (std::uint32_t k = start; k < end; k = nextMember(k)) {
        if (keyEquals(k, key)) {
            m_hint = nextMember(k);
            return JsonValue(m_doc, k + 1);
        }
    }
    for (std::uint32_t k = first; k < start; k = nextMember(k)) {
        if (keyEquals(k, key)) {
            m_hint = nextMember(k);
            return JsonValue(m_doc, k + 1);
        }
    }
    return std::nullopt;
}

QJsonObject JsonObject::toQt() const {
    QJsonObject o;
    forEach([&](const QString &k, JsonValue v) { o.insert(k, v.toQt()); });
    return o;
}

// ---- strict helpers --------------------------------------------------------------------------------

namespace json {
// Both paths throw, and the callers rely on it: they dereference the optional right after the
// check. An empty `found` means the key is absent, which gets its own message.
void fail(std::string_view key, const char *expected, const std::optional<JsonValue> &found) {
    const QString k = QString::fromLatin1(key.data(), static_cast<qsizetype>(key.size()));
    if (!found)
        throw FormatError(QStringLiteral("Missing required key \"%1\" (expected %2)").arg(k, QLatin1String(expected)));
    throw FormatError(QStringLiteral("\"%1\" must be %2, found %3")
                          .arg(k, QLatin1String(expected), QLatin1String(found->typeName())));
}

QString requireString(const JsonObject &o, std::string_view key) {
    const auto v = o.value(key);
    if (!v || !v->isString()) fail(key, "text", v);
    return v->toString();
}
// A missing key and an explicit null both give nullopt, but a value of another type still throws.
// The optional integer, number and boolean readers below follow the same rule.
std::optional<QString> optionalString(const JsonObject &o, std::string_view key) {
    const auto v = o.value(key);
    if (!v || v->isNull()) return std::nullopt;
    if (!v->isString()) fail(key, "text or null", v);
    return v->toString();
}
// Does not convert: 5.0 is a Real and is refused here, though requireNumber accepts it.
std::int64_t requireInteger(const JsonObject &o, std::string_view key) {
    const auto v = o.value(key);
    if (!v || !v->isInteger()) fail(key, "an integer", v);
    return v->toInteger();
}
std::optional<std::int64_t> optionalInteger(const JsonObject &o, std::string_view key) {
    const auto v = o.value(key);
    if (!v || v->isNull()) return std::nullopt;
    if (!v->isInteger()) fail(key, "an integer or null", v);
    return v->toInteger();
}
double requireNumber(const JsonObject &o, std::string_view key) {
    const auto v = o.value(key);
    if (!v || !v->isNumber()) fail(key, "a number", v);
    // An integer is widened, so 5 reads as 5.0.
    return v->toDouble();
}
std::optional<double> optionalNumber(const JsonObject &o, std::string_view key) {
    const auto v = o.value(key);
    if (!v || v->isNull()) return std::nullopt;
    if (!v->isNumber()) fail(key, "a number or null", v);
    return v->toDouble();
}
bool requireBool(const JsonObject &o, std::string_view key) {
    const auto v = o.value(key);
    if (!v || !v->isBool()) fail(key, "a boolean", v);
    return v->toBool();
}
std::optional<bool> optionalBool(const JsonObject &o, std::string_view key) {
    const auto v = o.value(key);
    if (!v || v->isNull()) return std::nullopt;
    if (!v->isBool()) fail(key, "a boolean or null", v);
    return v->toBool();
}

// Tries the raw bytes first to avoid building a QString for each stored time. Escaped text, or
// text the first attempt refused, is decoded and tried again before this throws. The message
// quotes at most 64 characters of it.
Instant parseInstant(const JsonValue &v, std::string_view what) {
    if (!v.isString()) fail(what, "an ISO-8601 date-time text", v);
    if (const auto raw = v.unescapedUtf8()) {
        if (auto t = Instant::tryParse(raw->data(), static_cast<qsizetype>(raw->size()))) return *t;
    }
    const QString text = v.toString();
    if (auto t = Instant::tryParse(text)) return *t;
    throw FormatError(QStringLiteral("\"%1\" is not an ISO-8601 date-time: \"%2\"")
                          .arg(QString::fromLatin1(what.data(), static_cast<qsizetype>(what.size())), text.left(64)));
}
Instant requireInstant(const JsonObject &o, std::string_view key) {
    const auto v = o.value(key);
    if (!v || v->isNull()) fail(key, "an ISO-8601 date-time text", v);
    return parseInstant(*v, key);
}
std::optional<Instant> optionalInstant(const JsonObject &o, std::string_view key) {
    const auto v = o.value(key);
    if (!v || v->isNull()) return std::nullopt;
    return parseInstant(*v, key);
}
JsonObject requireObject(const JsonObject &o, std::string_view key) {
    const auto v = o.value(key);
    if (!v || !v->isObject()) fail(key, "an object", v);
    return v->toObject();
}
// Unlike the other optional readers, this one returns nullopt for a value of the wrong type
// instead of throwing.
std::optional<JsonArray> optionalArray(const JsonObject &o, std::string_view key) {
    const auto v = o.value(key);
    if (!v || !v->isArray()) return std::nullopt;
    return v->toArray();
}
// Checks a value already at hand, such as a list element; `what` just names it in the error
// message.
JsonObject expectObject(const JsonValue &v, std::string_view what) {
    if (!v.isObject()) fail(what, "an object", v);
    return v.toObject();
}
}  // namespace json
