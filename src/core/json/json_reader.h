#pragma once

#include "core/instant.h"

#include <QtCore/QByteArray>
#include <QtCore/QJsonObject>
#include <QtCore/QJsonValue>
#include <QtCore/QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

// A fast, strict JSON reader. It parses UTF-8 into a flat node table and hands out cheap views;
// strings are decoded only when asked for. Unlike QJsonValue it keeps integers ("3") and reals
// ("3.0") apart, which the stored forms rely on.
//
// Views point into their document: keep the JsonDocument alive while they are used.

enum class JsonType : std::uint8_t { Null, Bool, Integer, Real, String, Array, Object };

class JsonDocument;
class JsonObject;
class JsonArray;

class JsonValue {
public:
    JsonValue() = default;
    JsonType type() const;
    bool isNull() const { return type() == JsonType::Null; }
    bool isBool() const { return type() == JsonType::Bool; }
    bool isInteger() const { return type() == JsonType::Integer; }
    bool isReal() const { return type() == JsonType::Real; }
    bool isNumber() const { return isInteger() || isReal(); }
    bool isString() const { return type() == JsonType::String; }
    bool isArray() const { return type() == JsonType::Array; }
    bool isObject() const { return type() == JsonType::Object; }

    bool toBool() const;
    std::int64_t toInteger() const;
    double toDouble() const;  // integers too
    QString toString() const;
    JsonObject toObject() const;
    JsonArray toArray() const;
    // Compares a string value with ASCII text without decoding it.
    bool equalsAscii(std::string_view text) const;
    // The raw UTF-8 of a string value that holds no escapes (most do not), else nullopt.
    std::optional<std::string_view> unescapedUtf8() const;
    QJsonValue toQt() const;

    const char *typeName() const;

private:
    friend class JsonDocument;
    friend class JsonObject;
    friend class JsonArray;
    JsonValue(const JsonDocument *doc, std::uint32_t index) : m_doc(doc), m_index(index) {}
    const JsonDocument *m_doc = nullptr;
    std::uint32_t m_index = 0;
};

class JsonArray {
public:
    class iterator {
    public:
        JsonValue operator*() const { return JsonValue(m_doc, m_index); }
        iterator &operator++();
        bool operator!=(const iterator &o) const { return m_index != o.m_index; }

    private:
        friend class JsonArray;
        iterator(const JsonDocument *doc, std::uint32_t index) : m_doc(doc), m_index(index) {}
        const JsonDocument *m_doc;
        std::uint32_t m_index;
    };
    std::uint32_t size() const;
    bool isEmpty() const { return size() == 0; }
    iterator begin() const;
    iterator end() const;

private:
    friend class JsonValue;
    JsonArray(const JsonDocument *doc, std::uint32_t index) : m_doc(doc), m_index(index) {}
    const JsonDocument *m_doc;
    std::uint32_t m_index;
};

class JsonObject {
public:
    // Looks a key up. Readers tend to ask for keys in the order they were written, so the
    // search starts after the previous hit and wraps around.
    std::optional<JsonValue> value(std::string_view asciiKey) const;
    bool contains(std::string_view asciiKey) const { return value(asciiKey).has_value(); }
    std::uint32_t size() const;

    template <typename Fn>  // fn(QString key, JsonValue value)
    void forEach(Fn &&fn) const;

    QJsonObject toQt() const;

private:
    friend class JsonValue;
    JsonObject(const JsonDocument *doc, std::uint32_t index) : m_doc(doc), m_index(index) {}
    bool keyEquals(std::uint32_t keyIndex, std::string_view key) const;
    QString keyAt(std::uint32_t keyIndex) const;
    std::uint32_t nextMember(std::uint32_t keyIndex) const;
    const JsonDocument *m_doc;
    std::uint32_t m_index;
    mutable std::uint32_t m_hint = 0;  // key node index to start the next search at
};

class JsonDocument {
public:
    // Throws FormatError with the byte offset when the text is not JSON.
    static std::shared_ptr<JsonDocument> parse(const QByteArray &utf8);
    static std::shared_ptr<JsonDocument> fromQt(const QJsonValue &value);
    // Reads text whose value is an array one element at a time, each into the same small node
    // table, and hands each to `onElement` (its views hold only during the call). A table for the
    // whole of a list of 50,000 records is as large as the text and every page of it is touched
    // fresh; one element's table stays in the cache. Throws FormatError (offsets into the whole
    // text) as parse does, and whatever `onElement` throws; false, with nothing read, when the value
    // is not an array.
    static bool forEachArrayElement(const QByteArray &utf8, const std::function<void(const JsonValue &)> &onElement);
    JsonValue root() const { return JsonValue(this, 0); }

    struct Node {
        JsonType type;
        bool escaped = false;     // string holds backslash escapes
        std::uint32_t end = 0;    // one past this node's subtree
        union {                   // 16 bytes a node: a large document's table stays compact
            std::uint32_t count;  // members (object) or elements (array)
            std::int64_t i;
            double d;
            bool b;
            struct {
                std::uint32_t offset;
                std::uint32_t length;
            } s;
        };
    };
    static_assert(sizeof(Node) == 16);
    const Node &node(std::uint32_t i) const { return m_nodes[i]; }
    QString decodeString(const Node &n) const;
    std::string_view rawString(const Node &n) const {
        return std::string_view(m_text.constData() + n.s.offset, n.s.length);
    }

private:
    QByteArray m_text;
    std::vector<Node> m_nodes;
    friend class JsonParser;
};

template <typename Fn>
void JsonObject::forEach(Fn &&fn) const {
    const auto &obj = m_doc->node(m_index);
    std::uint32_t k = m_index + 1;
    for (std::uint32_t i = 0; i < obj.count; ++i) {
        fn(keyAt(k), JsonValue(m_doc, k + 1));
        k = nextMember(k);
    }
}

// Strict reading helpers. "require" fails when the key is missing, null or of another type;
// "optional" gives nullopt for a missing or null key and fails for another type. Every failure
// is a FormatError whose message names the key and what was found.
namespace json {
[[noreturn]] void fail(std::string_view key, const char *expected, const std::optional<JsonValue> &found);

QString requireString(const JsonObject &o, std::string_view key);
std::optional<QString> optionalString(const JsonObject &o, std::string_view key);
std::int64_t requireInteger(const JsonObject &o, std::string_view key);
std::optional<std::int64_t> optionalInteger(const JsonObject &o, std::string_view key);
double requireNumber(const JsonObject &o, std::string_view key);
std::optional<double> optionalNumber(const JsonObject &o, std::string_view key);
bool requireBool(const JsonObject &o, std::string_view key);
std::optional<bool> optionalBool(const JsonObject &o, std::string_view key);
Instant requireInstant(const JsonObject &o, std::string_view key);
std::optional<Instant> optionalInstant(const JsonObject &o, std::string_view key);
JsonObject requireObject(const JsonObject &o, std::string_view key);
std::optional<JsonArray> optionalArray(const JsonObject &o, std::string_view key);
JsonObject expectObject(const JsonValue &v, std::string_view what);
Instant parseInstant(const JsonValue &v, std::string_view what);
}  // namespace json
