#include "core/json/json_writer.h"

#include "core/json/json_reader.h"

#include <algorithm>

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace {

// A buffer of tens of megabytes (the todo list, the archive) is fresh memory on every save: a worker
// thread's large blocks are mapped anew each time. Faulting it in 4 KB at a time cost several times
// the writing itself, so its whole 2 MB pages are asked for as huge pages where the kernel grants
// them on request. The reserve beyond what is written stays unbacked, as before.
void adviseHugePages(const QByteArray &buffer) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr quintptr kHugePage = quintptr(2) << 20;
    if (buffer.capacity() < qsizetype(4 * kHugePage)) return;
    const auto begin = reinterpret_cast<quintptr>(buffer.constData());
    const quintptr from = (begin + kHugePage - 1) & ~(kHugePage - 1);
    const quintptr to = (begin + quintptr(buffer.capacity())) & ~(kHugePage - 1);
    if (to > from) madvise(reinterpret_cast<void *>(from), to - from, MADV_HUGEPAGE);
#else
    Q_UNUSED(buffer);
#endif
}

// Keys and short ASCII values are a few bytes each and written for every field: two overlapping
// fixed-size copies cost less than a call into the library's memcpy. Reads stay within the source.
inline void copyShort(char *d, const char *s, size_t n) {
    if (n >= 16) {
        std::memcpy(d, s, n);
    } else if (n >= 8) {
        std::uint64_t a, b;
        std::memcpy(&a, s, 8);
        std::memcpy(&b, s + n - 8, 8);
        std::memcpy(d, &a, 8);
        std::memcpy(d + n - 8, &b, 8);
    } else if (n >= 4) {
        std::uint32_t a, b;
        std::memcpy(&a, s, 4);
        std::memcpy(&b, s + n - 4, 4);
        std::memcpy(d, &a, 4);
        std::memcpy(d + n - 4, &b, 4);
    } else {
        for (size_t i = 0; i < n; ++i) d[i] = s[i];
    }
}
}  // namespace

JsonWriter::JsonWriter(QByteArray &out, Style style) : m_out(out), m_indented(style == Style::Indented) {
    adviseHugePages(m_out);
}

// Each piece is written straight into the buffer's spare capacity and then counted into its size:
// one QByteArray call a piece, and none a byte, is what keeps a list of 10,000 todos (half a
// million pieces) fast.
char *JsonWriter::grow(qsizetype n) {
    const QByteArray::DataPointer &d = m_out.data_ptr();
    const qsizetype needed = d.size + n;
    // Grow geometrically: growing by just what one piece needs would copy the buffer every time.
    if (!m_out.isDetached() || needed > d.constAllocatedCapacity() - d.freeSpaceAtBegin()) {
        m_out.reserve(std::max(needed, m_out.capacity() * 2));
        adviseHugePages(m_out);
    }
    QByteArray::DataPointer &now = m_out.data_ptr();
    m_data = now.data();
    m_room = now.constAllocatedCapacity() - now.freeSpaceAtBegin();
    return m_data + now.size;
}

void JsonWriter::commit(char *end) {
    QByteArray::DataPointer &d = m_out.data_ptr();
    d.size = end - d.data();
    *end = '\0';  // kept as QByteArray keeps it: its allocation has room for it past the capacity
}

char *JsonWriter::newline(char *d) const {
    *d++ = '\n';
    std::memset(d, ' ', static_cast<size_t>(2 * m_depth));
    return d + 2 * m_depth;
}

char *JsonWriter::valueRoom(qsizetype n) {
    char *d = room(n + 2 + 2 * static_cast<qsizetype>(m_depth));
    if (m_afterKey) {
        m_afterKey = false;
        return d;
    }
    if (m_depth == 0) return d;
    if (!m_first) *d++ = ',';
    if (m_indented) d = newline(d);
    m_first = false;
    return d;
}

void JsonWriter::open(char bracket) {
    char *d = valueRoom(1);
    *d++ = bracket;
    commit(d);
    ++m_depth;
    m_first = true;
}

void JsonWriter::close(char bracket) {
    --m_depth;
    char *d = room(2 + 2 * static_cast<qsizetype>(m_depth));
    if (m_indented && !m_first) d = newline(d);
    *d++ = bracket;
    commit(d);
    m_first = false;
}

void JsonWriter::beginObject() { open('{'); }
void JsonWriter::endObject() { close('}'); }
void JsonWriter::beginArray() { open('['); }
void JsonWriter::endArray() { close(']'); }

void JsonWriter::key(std::string_view asciiKey) {
    // Separator, indent and key in one piece: keys are written for every field.
    char *d = room(2 + 2 * static_cast<qsizetype>(m_depth) + static_cast<qsizetype>(asciiKey.size()) + 4);
    if (!m_first) *d++ = ',';
    m_first = false;
    if (m_indented) d = newline(d);
    *d++ = '"';
    copyShort(d, asciiKey.data(), asciiKey.size());
    d += asciiKey.size();
    *d++ = '"';
    *d++ = ':';
    if (m_indented) *d++ = ' ';
    commit(d);
    m_afterKey = true;
}

void JsonWriter::key(const QString &key) {
    writeEscaped(key);
    char *d = room(2);
    *d++ = ':';
    if (m_indented) *d++ = ' ';
    commit(d);
    m_afterKey = true;
}

void JsonWriter::null() {
    char *d = valueRoom(4);
    std::memcpy(d, "null", 4);
    commit(d + 4);
}

void JsonWriter::value(bool v) {
    char *d = valueRoom(5);
    const std::string_view word = v ? "true" : "false";
    std::memcpy(d, word.data(), word.size());
    commit(d + word.size());
}

void JsonWriter::value(std::int64_t v) {
    char *d = valueRoom(20);
    commit(std::to_chars(d, d + 20, v).ptr);
}

void JsonWriter::value(double v) {
    if (!std::isfinite(v)) {  // JSON has no spelling for these
        null();
        return;
    }
    char *const begin = valueRoom(40);
    char *d = std::to_chars(begin, begin + 38, v).ptr;
    if (std::string_view(begin, static_cast<size_t>(d - begin)).find_first_of(".eE") == std::string_view::npos) {
        *d++ = '.';
        *d++ = '0';
    }
    commit(d);
}

void JsonWriter::value(const QString &v) { value(QStringView(v)); }

void JsonWriter::value(QStringView v) { writeEscaped(v); }

void JsonWriter::asciiValue(std::string_view v) {
    char *d = valueRoom(static_cast<qsizetype>(v.size()) + 2);
    *d++ = '"';
    copyShort(d, v.data(), v.size());
    d += v.size();
    *d++ = '"';
    commit(d);
}

void JsonWriter::value(const Instant &v) {
    char *d = valueRoom(34);
    *d++ = '"';
    d += v.writeIso(d);
    *d++ = '"';
    commit(d);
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


namespace {

#if defined(__SSE2__)
// The number of leading characters of the eight at `p` that go out as they are (printable ASCII
// but the quote and the backslash), and those characters as bytes at `d` (all eight written).
inline int plainAsciiRun(const char16_t *p, char *d) {
    const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    const __m128i ascii = _mm_cmpeq_epi16(_mm_subs_epu16(units, _mm_set1_epi16(0x7F)), _mm_setzero_si128());
    // A signed compare is right once the unit is known to be ASCII.
    const __m128i printable = _mm_cmpgt_epi16(units, _mm_set1_epi16(0x1F));
    const __m128i special = _mm_or_si128(_mm_cmpeq_epi16(units, _mm_set1_epi16('"')),
                                         _mm_cmpeq_epi16(units, _mm_set1_epi16('\\')));
    const __m128i plain = _mm_andnot_si128(special, _mm_and_si128(ascii, printable));
    _mm_storel_epi64(reinterpret_cast<__m128i *>(d), _mm_packus_epi16(units, units));
    const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(plain));
    return mask == 0xFFFF ? 8 : std::countr_one(mask) / 2;
}
#endif

}  // namespace

void JsonWriter::writeEscaped(QStringView s) {
    static constexpr char kHex[] = "0123456789abcdef";
    const char16_t *p = s.utf16();
    const qsizetype n = s.size();
    // Room for the worst case (six bytes a unit for escapes), then only what was written is kept.
    char *d = valueRoom(n * 6 + 2);
    *d++ = '"';
    for (qsizetype i = 0; i < n; ++i) {
#if defined(__SSE2__)
        // Ids, dates and English text are mostly plain ASCII: eight characters a step. The eight
        // bytes stored always fit, as six bytes of room are left for every character to come.
        while (i + 8 <= n) {
            const int run = plainAsciiRun(p + i, d);
            i += run;
            d += run;
            if (run < 8) break;
        }
        if (i >= n) break;
#endif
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
    commit(d);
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
            char *d = valueRoom(static_cast<qsizetype>(raw->size()) + 2);
            *d++ = '"';
            std::memcpy(d, raw->data(), raw->size());
            d += raw->size();
            *d++ = '"';
            commit(d);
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

void JsonWriter::rawMembers(std::string_view compactMembers) {
    Q_ASSERT(!m_indented && !m_first);
    char *d = room(static_cast<qsizetype>(compactMembers.size()) + 1);
    *d++ = ',';
    std::memcpy(d, compactMembers.data(), compactMembers.size());
    commit(d + compactMembers.size());
}

void JsonWriter::rawValue(const QByteArray &compactJson) {
    if (m_indented) {
        const auto doc = JsonDocument::parse(compactJson);
        value(doc->root());
        return;
    }
    char *d = valueRoom(compactJson.size());
    std::memcpy(d, compactJson.constData(), static_cast<size_t>(compactJson.size()));
    commit(d + compactJson.size());
}

QByteArray writeJson(const QJsonValue &value, JsonWriter::Style style) {
    QByteArray out;
    JsonWriter w(out, style);
    w.value(value);
    return out;
}
