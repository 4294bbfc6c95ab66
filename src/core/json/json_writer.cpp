#include "core/json/json_writer.h"

#include "core/json/json_reader.h"

#include <algorithm>

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <charconv>
#include <cmath>
#include <cstring>

JsonWriter::JsonWriter(QByteArray &out, Style style) : m_out(out), m_indented(style == Style::Indented) {}

void JsonWriter::newline() {
    m_out.append('\n');
    for (int i = 0; i < m_depth; ++i) m_out.append("  ", 2);
}

void JsonWriter::beforeValue() {
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    if (m_depth == 0) return;
    if (!m_first) m_out.append(',');
    if (m_indented) newline();
    m_first = false;
}

void JsonWriter::beginObject() {
    beforeValue();
    m_out.append('{');
    ++m_depth;
    m_first = true;
}

void JsonWriter::endObject() {
    --m_depth;
    if (m_indented && !m_first) newline();
    m_out.append('}');
    m_first = false;
}

void JsonWriter::beginArray() {
    beforeValue();
    m_out.append('[');
    ++m_depth;
    m_first = true;
}

void JsonWriter::endArray() {
    --m_depth;
    if (m_indented && !m_first) newline();
    m_out.append(']');
    m_first = false;
}

void JsonWriter::key(std::string_view asciiKey) {
    // Separator, indent and key in one piece: keys are written for every field.
    const qsizetype indent = m_indented ? 1 + 2 * m_depth : 0;
    char *d = grow(1 + indent + static_cast<qsizetype>(asciiKey.size()) + 4);
    char *const begin = d;
    if (!m_first) *d++ = ',';
    m_first = false;
    if (m_indented) {
        *d++ = '\n';
        for (int i = 0; i < m_depth; ++i) {
            *d++ = ' ';
            *d++ = ' ';
        }
    }
    *d++ = '"';
    std::memcpy(d, asciiKey.data(), asciiKey.size());
    d += asciiKey.size();
    *d++ = '"';
    *d++ = ':';
    if (m_indented) *d++ = ' ';
    m_out.resize(m_out.size() - (1 + indent + static_cast<qsizetype>(asciiKey.size()) + 4) + (d - begin));
    m_afterKey = true;
}

void JsonWriter::key(const QString &key) {
    beforeValue();
    writeEscaped(key);
    m_out.append(m_indented ? ": " : ":");
    m_afterKey = true;
}

void JsonWriter::null() {
    beforeValue();
    m_out.append("null", 4);
}

void JsonWriter::value(bool v) {
    beforeValue();
    if (v)
        m_out.append("true", 4);
    else
        m_out.append("false", 5);
}

void JsonWriter::value(std::int64_t v) {
    beforeValue();
    char buf[24];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    m_out.append(buf, static_cast<qsizetype>(res.ptr - buf));
}

void JsonWriter::value(double v) {
    beforeValue();
    if (!std::isfinite(v)) {  // JSON has no spelling for these
        m_out.append("null", 4);
        return;
    }
    char buf[40];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    const qsizetype n = static_cast<qsizetype>(res.ptr - buf);
    m_out.append(buf, n);
    if (std::string_view(buf, static_cast<size_t>(n)).find_first_of(".eE") == std::string_view::npos)
        m_out.append(".0", 2);
}

void JsonWriter::value(const QString &v) { value(QStringView(v)); }

void JsonWriter::value(QStringView v) {
    beforeValue();
    writeEscaped(v);
}

void JsonWriter::asciiValue(std::string_view v) {
    beforeValue();
    m_out.append('"');
    m_out.append(v.data(), static_cast<qsizetype>(v.size()));
    m_out.append('"');
}

void JsonWriter::value(const Instant &v) {
    beforeValue();
    char buf[40];
    buf[0] = '"';
    int n = v.writeIso(buf + 1);
    buf[n + 1] = '"';
    m_out.append(buf, n + 2);
}

void JsonWriter::value(const QJsonValue &v) {
    switch (v.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined: null(); break;
    case QJsonValue::Bool: value(v.toBool()); break;
    case QJsonValue::Double: {
        // Qt keeps integers parsed from text as integers; toVariant tells which one we hold.
        const QVariant var = v.toVariant();
        if (var.typeId() == QMetaType::LongLong || var.typeId() == QMetaType::Int)
            value(static_cast<std::int64_t>(var.toLongLong()));
        else
            value(v.toDouble());
        break;
    }
    case QJsonValue::String: value(v.toString()); break;
    case QJsonValue::Array: {
        beginArray();
        for (const QJsonValue &e : v.toArray()) value(e);
        endArray();
        break;
    }
    case QJsonValue::Object: {
        beginObject();
        const QJsonObject o = v.toObject();
        for (auto it = o.begin(); it != o.end(); ++it) {
            key(it.key());
            value(it.value());
        }
        endObject();
        break;
    }
    }
}

char *JsonWriter::grow(qsizetype n) {
    const qsizetype old = m_out.size();
    const qsizetype needed = old + n;
    // Grow geometrically: growing by just what one piece needs would copy the buffer every time.
    if (needed > m_out.capacity()) m_out.reserve(std::max(needed, m_out.capacity() * 2));
    m_out.resize(needed);
    return m_out.data() + old;
}

void JsonWriter::writeEscaped(QStringView s) {
    static constexpr char kHex[] = "0123456789abcdef";
    const char16_t *p = s.utf16();
    const qsizetype n = s.size();
    // Room for the worst case (six bytes a unit for escapes), then cut back to what was written:
    // two calls into the buffer a string instead of one a piece.
    const qsizetype start = m_out.size();
    char *const begin = grow(n * 6 + 2);
    char *d = begin;
    *d++ = '"';
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = p[i];
        if (c >= 0x20 && c < 0x80 && c != u'"' && c != u'\\') {
            *d++ = static_cast<char>(c);
            continue;
        }
        if (c < 0x80) {
            *d++ = '\\';
            switch (c) {
            case u'"': *d++ = '"'; break;
            case u'\\': *d++ = '\\'; break;
            case u'\n': *d++ = 'n'; break;
            case u'\r': *d++ = 'r'; break;
            case u'\t': *d++ = 't'; break;
            case u'\b': *d++ = 'b'; break;
            case u'\f': *d++ = 'f'; break;
            default:
                *d++ = 'u';
                *d++ = '0';
                *d++ = '0';
                *d++ = kHex[(c >> 4) & 0xF];
                *d++ = kHex[c & 0xF];
            }
        } else if (c < 0x800) {
            *d++ = static_cast<char>(0xC0 | (c >> 6));
            *d++ = static_cast<char>(0x80 | (c & 0x3F));
        } else if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && p[i + 1] >= 0xDC00 && p[i + 1] <= 0xDFFF) {
            const char32_t cp = 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (p[i + 1] - 0xDC00);
            *d++ = static_cast<char>(0xF0 | (cp >> 18));
            *d++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            *d++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            *d++ = static_cast<char>(0x80 | (cp & 0x3F));
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            // A lone surrogate has no UTF-8 form; keep it as an escape so nothing is lost.
            *d++ = '\\';
            *d++ = 'u';
            *d++ = kHex[c >> 12];
            *d++ = kHex[(c >> 8) & 0xF];
            *d++ = kHex[(c >> 4) & 0xF];
            *d++ = kHex[c & 0xF];
        } else {
            *d++ = static_cast<char>(0xE0 | (c >> 12));
            *d++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            *d++ = static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    *d++ = '"';
    m_out.resize(start + (d - begin));
}

void JsonWriter::value(const JsonValue &v) {
    switch (v.type()) {
    case JsonType::Null: null(); return;
    case JsonType::Bool: value(v.toBool()); return;
    case JsonType::Integer: value(v.toInteger()); return;
    case JsonType::Real: value(v.toDouble()); return;
    case JsonType::String:
        if (const auto raw = v.unescapedUtf8();
            raw && QByteArrayView(raw->data(), static_cast<qsizetype>(raw->size())).isValidUtf8()) {
            // Text without escapes is copied as it was read; invalid UTF-8 (the reader lets it
            // through) is written decoded instead, so the output stays readable JSON.
            beforeValue();
            char *d = grow(static_cast<qsizetype>(raw->size()) + 2);
            *d++ = '"';
            std::memcpy(d, raw->data(), raw->size());
            d[raw->size()] = '"';
        } else {
            value(v.toString());
        }
        return;
    case JsonType::Array:
        beginArray();
        for (const JsonValue element : v.toArray()) value(element);
        endArray();
        return;
    case JsonType::Object:
        beginObject();
        v.toObject().forEach([&](const QString &k, const JsonValue &member) {
            key(k);
            value(member);
        });
        endObject();
        return;
    }
}

void JsonWriter::rawValue(const QByteArray &compactJson) {
    if (m_indented) {
        const auto doc = JsonDocument::parse(compactJson);
        value(doc->root());
        return;
    }
    beforeValue();
    m_out.append(compactJson);
}

QByteArray writeJson(const QJsonValue &value, JsonWriter::Style style) {
    QByteArray out;
    JsonWriter w(out, style);
    w.value(value);
    return out;
}
