#pragma once

#include "core/instant.h"
#include "core/optional_text.h"

#include <QtCore/QByteArray>
#include <QtCore/QJsonValue>
#include <QtCore/QString>
#include <cstdint>
#include <optional>
#include <string_view>

class JsonValue;

// Streams JSON into a byte buffer with keys in the order they are written, compact or with a
// two-space indent. Integers and reals stay apart: a real always carries a fraction or exponent
// ("3.0"), so a reader can tell them apart again.
class JsonWriter {
public:
    enum class Style { Compact, Indented };

    explicit JsonWriter(QByteArray &out, Style style = Style::Compact);

    void beginObject();
    void endObject();
    void beginArray();
    void endArray();

    // Object keys; the std::string_view form expects a plain ASCII key that needs no escaping.
    void key(std::string_view asciiKey);
    void key(const char *asciiKey) { key(std::string_view(asciiKey)); }
    void key(const QString &key);

    void null();
    void value(bool v);
    void value(int v) { value(static_cast<std::int64_t>(v)); }
    void value(std::int64_t v);
    void value(double v);
    void value(const QString &v);
    void value(QStringView v);
    void value(const char *) = delete;  // say QStringLiteral or write key/ascii explicitly
    void asciiValue(std::string_view v);
    void value(const Instant &v);
    void value(const QJsonValue &v);
    // A value read with the reader, objects keeping their members in the order they were read.
    void value(const JsonValue &v);
    // Compact JSON text written by a JsonWriter (trusted: it is not checked), as one value.
    void rawValue(const QByteArray &compactJson);
    // Object members (`"a":1,"b":2`) as a compact writer writes them, after at least one member of
    // the object being written (trusted: not checked). Only for a compact writer.
    void rawMembers(std::string_view compactMembers);
    bool compact() const { return !m_indented; }

    void value(const std::optional<QString> &v) { v ? value(*v) : null(); }
    void value(const OptionalText &v) { v ? value(*v) : null(); }
    void value(const std::optional<Instant> &v) { v ? value(*v) : null(); }
    void value(const OptionalInstant &v) { v ? value(*v) : null(); }

    template <typename T>
    void field(std::string_view asciiKey, const T &v) {
        key(asciiKey);
        value(v);
    }
    void nullField(std::string_view asciiKey) {
        key(asciiKey);
        null();
    }

private:
    // Where the next `n` bytes go: the end of the buffer, with room for them. They count once
    // commit() is given the end of what was written there.
    char *room(qsizetype n) {
        // Most pieces fit in the room already there: no call.
        QByteArray::DataPointer &d = m_out.data_ptr();
        if (d.data() == m_data && d.size + n <= m_room && !d.needsDetach()) [[likely]]
            return m_data + d.size;
        return grow(n);
    }
    char *grow(qsizetype n);
    void commit(char *end);
    // room() for a value of at most `n` bytes, with the separator before it already written.
    char *valueRoom(qsizetype n);
    char *newline(char *d) const;
    void open(char bracket);
    void close(char bracket);
    void writeEscaped(QStringView s);

    QByteArray &m_out;
    // The buffer's data and how much of it can be written, as of the last grow().
    char *m_data = nullptr;
    qsizetype m_room = 0;
    bool m_indented;
    int m_depth = 0;
    bool m_first = true;  // no element yet in the current container
    bool m_afterKey = false;
};

// A list of records as one JSON array; each item writes itself with writeJson(JsonWriter&).
// `bytesPerItem` sizes the buffer up front so a large list is not copied while it grows.
template <typename List>
QByteArray encodeJsonArray(const List &items, qsizetype bytesPerItem = 0) {
    QByteArray out;
    if (bytesPerItem > 0) out.reserve(items.size() * bytesPerItem + 2);
    JsonWriter w(out);
    w.beginArray();
    for (const auto &item : items) item.writeJson(w);
    w.endArray();
    return out;
}

// Convenience: a whole value in one call.
QByteArray writeJson(const QJsonValue &value, JsonWriter::Style style = JsonWriter::Style::Compact);
