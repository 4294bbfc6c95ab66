/*
 * Pins down the JSON writer byte for byte and the reader value by value, mostly by sending text
 * through both. A JsonWriter appends to a QByteArray given by the test, JsonDocument::parse turns
 * such bytes back into a document, and values are then reached through its root. Refused text
 * shows up as a FormatError. The later tests slide one special character through texts of 0 to 40
 * characters, because the block-wise scans on both sides could go wrong at one offset only; the
 * writer's result is held against a slow reference escaper.
 */
#include "core/json/json_reader.h"
#include "core/json/json_writer.h"
#include "core/app_error.h"

#include <gtest/gtest.h>

#include <limits>

// The keys z, a, m are out of alphabetical order on purpose, so a writer that sorted them would
// fail. The double 3.0 must keep its ".0": without it the reader would take the number for an
// integer.
TEST(JsonWriter, KeepsKeyOrderAndTellsIntegersFromReals) {
    QByteArray out;
    JsonWriter w(out);
    w.beginObject();
    w.field("z", 1);
    w.field("a", 3.0);
    w.field("m", 2.5);
    w.field("s", QStringLiteral("x"));
    w.nullField("n");
    // A container as a member needs key() first and then beginArray(). The empty object after true
    // checks that the comma is placed for nested containers as well as for plain values.
    w.key("list");
    w.beginArray();
    w.value(true);
    w.beginObject();
    w.endObject();
    w.endArray();
    w.endObject();
    // The buffer is compared while w is still in scope, so the text has to be complete once
    // endObject() returns, without help from a destructor.
    EXPECT_EQ(out, R"({"z":1,"a":3.0,"m":2.5,"s":"x","n":null,"list":[true,{}]})");
}

// Indented style puts a space after the colon and each element on its own line, yet keeps an empty
// array as [] on one line and ends without a newline.
TEST(JsonWriter, IndentsByTwoSpaces) {
    QByteArray out;
    JsonWriter w(out, JsonWriter::Style::Indented);
    w.beginObject();
    w.field("a", 1);
    w.key("b");
    w.beginArray();
    w.value(2);
    w.value(3);
    w.endArray();
    w.key("c");
    w.beginArray();
    w.endArray();
    w.endObject();
    EXPECT_EQ(out, "{\n  \"a\": 1,\n  \"b\": [\n    2,\n    3\n  ],\n  \"c\": []\n}");
}

TEST(JsonWriter, EscapesTextAndKeepsEveryCharacter) {
    // The 0xD800 is followed by the "e" of "end", so it is an unpaired high surrogate with no
    // UTF-8 form, while the emoji is a proper pair. Both must survive in the same string.
    const QString text =
        QStringLiteral("quote\" back\\ nl\n tab\t bell\x07 中文 😀 ") + QString(QChar(0xD800)) + QStringLiteral("end");
    QByteArray out;
    JsonWriter(out).value(text);
    EXPECT_TRUE(out.contains("\\\"") && out.contains("\\\\") && out.contains("\\n") && out.contains("\\u0007"));
    EXPECT_TRUE(out.contains("\\ud800"));  // lone surrogate kept as an escape
    const auto doc = JsonDocument::parse(out);
    // Equality here means that the escaped surrogate comes back as the same code unit and not as a
    // replacement character.
    EXPECT_EQ(doc->root().toString(), text);
}

// A number counts as an integer only if it is written without fraction or exponent and fits 64
// bits. So 3.0 and 1e2 are reals although their values are whole.
TEST(JsonReader, KeepsIntegersAndRealsApart) {
    const auto doc = JsonDocument::parse(R"({"i": 3, "r": 3.0, "e": 1e2, "big": 123456789012345678901234, "neg": -7})");
    const JsonObject o = doc->root().toObject();
    EXPECT_TRUE(o.value("i")->isInteger());
    EXPECT_TRUE(o.value("r")->isReal());
    EXPECT_TRUE(o.value("e")->isReal());
    // 24 digits are far beyond the 64-bit maximum of about 9.2e18, so the value falls back to a
    // real instead of wrapping or failing.
    EXPECT_TRUE(o.value("big")->isReal());
    EXPECT_EQ(o.value("neg")->toInteger(), -7);
    EXPECT_EQ(json::requireInteger(o, "i"), 3);
    // The strict helper goes by how the number was written and refuses 3.0, whereas requireNumber
    // takes an integer too.
    EXPECT_THROW(json::requireInteger(o, "r"), FormatError);
    EXPECT_DOUBLE_EQ(json::requireNumber(o, "i"), 3.0);
}

TEST(JsonReader, StrictHelpersNameWhatWasWrong) {
    const auto doc = JsonDocument::parse(R"({"s": "text", "n": null, "b": "true", "t": "2024-01-02T03:04:05.000"})");
    const JsonObject o = doc->root().toObject();
    // The optional helpers treat null and an absent key alike, but a value that is present and
    // does not fit still throws, as the last check shows for "s". The require helpers refuse null
    // as well.
    EXPECT_EQ(json::optionalString(o, "n"), std::nullopt);
    EXPECT_EQ(json::optionalString(o, "absent"), std::nullopt);
    EXPECT_TRUE(json::optionalInstant(o, "t").has_value());
    // A try block instead of EXPECT_THROW, because the wording of the message is checked too.
    // FAIL() leaves the test at once if nothing was thrown.
    try {
        json::requireString(o, "missing");
        FAIL();
    } catch (const FormatError &e) {
        EXPECT_EQ(e.message(), "Missing required key \"missing\" (expected text)");
    }
    try {
        json::requireBool(o, "b");
        FAIL();
    } catch (const FormatError &e) {
        EXPECT_EQ(e.message(), "\"b\" must be a boolean, found text");
    }
    EXPECT_THROW(json::requireString(o, "n"), FormatError);
    EXPECT_THROW(json::optionalInstant(o, "s"), FormatError);
}

TEST(JsonReader, RejectsMalformedTextWithoutCrashing) {
    // The last entry nests 10000 arrays. It must be refused with the same exception as the short
    // ones, not by running out of stack.
    const QByteArray bad[] = {
        "",  "{",   "[1,]",  "{\"a\" 1}",          "\"unterminated", "01",         "1.",
        "-", "tru", "[1] 2", "\"bad \\x escape\"", "\"ctrl \x01\"",  "{\"a\":1,}", QByteArray(10000, '[')};
    for (const QByteArray &text : bad)
        EXPECT_THROW(JsonDocument::parse(text), FormatError) << text.left(20).constData();
}

// Reading an array element by element accepts and refuses exactly what the whole parse does, and
// hands over the same elements.
TEST(JsonReader, ReadsAnArrayElementByElementAsTheWholeParseDoes) {
    // The last text nests 601 arrays. The test does not say whether that depth is accepted, only
    // that both ways of reading agree on it.
    const QByteArray texts[] = {
        "[]",        " [ ] ",          "[1,\"two\",{\"a\":[3,{\"b\":null}]},[],true, 4.5 ]", "[[[[1]]],{}]\n",
        "[\"\\u00e9\\n\"]", "[1,]",           "[1 2]",  "[1]x",   "[",  "[{]",  "[{\"a\":}]",  "[\"open]",
        "[1,,2]",    "[" + QByteArray(600, '[') + QByteArray(600, ']') + "]",
    };
    for (const QByteArray &text : texts) {
        // The elements are written out again as JSON and joined by a space, so that 1 and 2 cannot
        // be mistaken for 12.
        QByteArray whole, byElement;
        bool wholeRead = true, elementsRead = true;
        try {
            const auto doc = JsonDocument::parse(text);
            for (const JsonValue v : doc->root().toArray()) whole += writeJson(v.toQt()) + ' ';
        } catch (const FormatError &) {
            wholeRead = false;
        }
        try {
            // The result tells whether the text starts an array at all; faults inside an array are
            // thrown. Text that is no array gives false without a throw, even the empty text,
            // which parse() refuses.
            EXPECT_TRUE(JsonDocument::forEachArrayElement(text, [&](const JsonValue &v) {
                byElement += writeJson(v.toQt()) + ' ';
            }));
        } catch (const FormatError &) {
            elementsRead = false;
        }
        EXPECT_EQ(elementsRead, wholeRead) << text.left(40).constData();
        // A fault part way through can leave byElement with the elements before it, so the strings
        // are compared only for texts that were read to the end.
        if (wholeRead) {
            EXPECT_EQ(byElement, whole) << text.left(40).constData();
        }
    }
    // Anything but an array is left to the whole parse.
    for (const QByteArray &text : {QByteArray("{}"), QByteArray(" 3"), QByteArray(""), QByteArray("\"[1]\"")})
        EXPECT_FALSE(JsonDocument::forEachArrayElement(text, [](const JsonValue &) {})) << text.constData();
}

TEST(JsonReader, DecodedTextsHoldNoMoreRoomThanTheyNeed) {
    // Plain and escaped, ASCII and not: each decoded text is as long as its room.
    const auto doc = JsonDocument::parse(
        R"(["plain", "写周报和整理文档", "混合 mixed 文本", "line\nbreak 第二行", "\u4e2d\u6587"])");
    const QStringList expected{QStringLiteral("plain"), QStringLiteral("写周报和整理文档"),
                               QStringLiteral("混合 mixed 文本"), QStringLiteral("line\nbreak 第二行"),
                               QStringLiteral("中文")};
    QStringList decoded;
    for (const JsonValue v : doc->root().toArray()) {
        const QString text = v.toString();
        // Escapes make the source longer than the result: the last string has 12 source characters
        // for 2 decoded ones. A buffer sized by the source and never trimmed would fail here.
        EXPECT_EQ(text.capacity(), text.size()) << text.toStdString();
        decoded.append(text);
    }
    EXPECT_EQ(decoded, expected);
}

TEST(JsonReader, FindsKeysInAnyOrderAndDecodesEscapedKeys) {
    const auto doc = JsonDocument::parse(R"({"a":1,"b":2,"c":3,"k\u0065y":4})");
    const JsonObject o = doc->root().toObject();
    // The order of these lookups matters. Finding "c" first puts "a" behind the last hit, so a
    // search that only went on forwards would miss it.
    EXPECT_EQ(o.value("c")->toInteger(), 3);
    EXPECT_EQ(o.value("a")->toInteger(), 1);  // before the previous hit
    EXPECT_EQ(o.value("key")->toInteger(), 4);
    EXPECT_FALSE(o.value("d").has_value());
    EXPECT_EQ(o.size(), 4u);
    EXPECT_EQ(o.toQt().value("key").toInt(), 4);
}

namespace {
// The writer's documented escaping, one character at a time: the reference the fast paths must match.
QByteArray referenceEscaped(const QString &s) {
    QByteArray out = "\"";
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t c = s[i].unicode();
        // A continue inside the switch goes on with the for loop, so the characters with a short
        // escape never reach the code below it.
        switch (c) {
        case u'"': out += "\\\""; continue;
        case u'\\': out += "\\\\"; continue;
        case u'\n': out += "\\n"; continue;
        case u'\r': out += "\\r"; continue;
        case u'\t': out += "\\t"; continue;
        case u'\b': out += "\\b"; continue;
        case u'\f': out += "\\f"; continue;
        default: break;
        }
        const bool high = QChar::isHighSurrogate(c), low = QChar::isLowSurrogate(c);
        // A valid pair is converted as two units together, since neither half has a UTF-8 form
        // alone. The extra ++i then skips the low half, which would otherwise be escaped as a lone
        // one.
        if (high && i + 1 < s.size() && QChar::isLowSurrogate(s[i + 1].unicode())) {
            out += s.mid(i, 2).toUtf8();
            ++i;
        } else if (c < 0x20 || high || low) {
            out += QByteArray("\\u") + QByteArray::number(c, 16).rightJustified(4, '0');
        } else {
            out += QString(QChar(c)).toUtf8();
        }
    }
    return out + "\"";
}
}  // namespace

TEST(JsonWriter, WritesTrickyTextByteForByte) {
    // The expected bytes are spelled out by hand and so do not depend on referenceEscaped. The
    // edges of the UTF-8 lengths are among them: 0x7FF takes two bytes, 0x800 three and U+10FFFF
    // four. The slash and 0x7f stay unescaped.
    const struct {
        QString text;
        QByteArray json;
    } cases[] = {
        {QString(), R"("")"},
        {QStringLiteral("plain ASCII text that runs past sixteen characters"),
         R"("plain ASCII text that runs past sixteen characters")"},
        {QStringLiteral("整理第 3 季度的报告"), "\"\xe6\x95\xb4\xe7\x90\x86\xe7\xac\xac 3 \xe5\xad\xa3\xe5\xba\xa6\xe7\x9a\x84\xe6\x8a\xa5\xe5\x91\x8a\""},
        {QStringLiteral("é ß ñ"), "\"\xc3\xa9 \xc3\x9f \xc3\xb1\""},
        {QStringLiteral("emoji 😀 and 𝄞"), "\"emoji \xf0\x9f\x98\x80 and \xf0\x9d\x84\x9e\""},
        {QStringLiteral("a\"b\\c/d"), R"("a\"b\\c/d")"},
        {QStringLiteral("\n\r\t\b\f"), R"("\n\r\t\b\f")"},
        {QString(QChar(0)) + QChar(0x1f) + QChar(0x7f), "\"\\u0000\\u001f\x7f\""},
        {QString(QChar(0xDC00)) + QStringLiteral("x") + QChar(0xD83D), R"("\udc00x\ud83d")"},  // lone surrogates
        {QStringLiteral("\U0010FFFF"), "\"\xf4\x8f\xbf\xbf\""},
        {QString(QChar(0xFFFF)) + QChar(0x800) + QChar(0x7FF), "\"\xef\xbf\xbf\xe0\xa0\x80\xdf\xbf\""},
    };
    for (const auto &c : cases) {
        QByteArray out;
        JsonWriter(out).value(c.text);
        EXPECT_EQ(out, c.json) << c.json.constData();
        EXPECT_EQ(JsonDocument::parse(out)->root().toString(), c.text) << c.json.constData();
    }
}

TEST(JsonWriter, EscapesAnyCharacterAtAnyPositionOfALongText) {
    // Every kind of character at every offset of texts long enough for the writer's block-wise
    // paths, and at their ends.
    const QString specials[] = {QStringLiteral("\""), QStringLiteral("\\"), QStringLiteral("\n"), QString(QChar(1)),
                                QString(QChar(0x1f)),  QStringLiteral(" "),  QStringLiteral("~"),  QString(QChar(0x7f)),
                                QStringLiteral("é"),   QStringLiteral("中"), QStringLiteral("😀"), QString(QChar(0xD800)),
                                QString(QChar(0xDFFF))};
    for (const QString &special : specials) {
        // Length 3 with the special at 1 gives "a", the special, "bb". The differing letters on
        // the two sides show up a neighbour that was lost or moved.
        for (int length = 0; length <= 40; ++length) {
            for (int at = 0; at <= length; ++at) {
                const QString text = QString(at, u'a') + special + QString(length - at, u'b');
                QByteArray out;
                JsonWriter w(out);
                w.beginArray();
                // Written twice so that the second copy starts at another place in a buffer that
                // already holds text.
                w.value(text);
                w.value(text);
                w.endArray();
                const QByteArray one = referenceEscaped(text);
                ASSERT_EQ(out, "[" + one + "," + one + "]") << length << " " << at;
                ASSERT_EQ(JsonDocument::parse(out)->root().toArray().begin().operator*().toString(), text);
            }
        }
    }
}

TEST(JsonWriter, WritesLargeAndSmallNumbersExactly) {
    QByteArray out;
    JsonWriter w(out);
    w.beginArray();
    for (const std::int64_t i : {std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::min(),
                                 std::int64_t(0), std::int64_t(-1), std::int64_t(1740787200000017)})
        w.value(i);
    // Doubles near 1.2e17 are 16 apart, so the shortest digits that still name the last one end in
    // 680 and not 678. 1e+300 gets no ".0", as its exponent already marks it as a real.
    for (const double d : {0.1, -2.5e-300, 1e300, 3.0, 123456789012345678.0}) w.value(d);
    w.endArray();
    EXPECT_EQ(out, "[9223372036854775807,-9223372036854775808,0,-1,1740787200000017,0.1,-2.5e-300,1e+300,3.0,"
                   "123456789012345680.0]");
    const auto doc = JsonDocument::parse(out);
    // The iterator outlives the temporary array it came from, so it may rely on the document only,
    // which doc keeps alive.
    auto it = doc->root().toArray().begin();
    EXPECT_EQ((*it).toInteger(), std::numeric_limits<std::int64_t>::max());
    ++it;
    // The digits of the minimum are one above the 64-bit maximum, so reading them as a positive
    // number first and negating afterwards would overflow.
    EXPECT_EQ((*it).toInteger(), std::numeric_limits<std::int64_t>::min());
}

TEST(JsonReader, FindsStringEndsAndFaultsAtAnyPosition) {
    // A quote, an escape or a fault at every offset of a long string, for the reader's block-wise scan.
    for (int length = 0; length <= 40; ++length) {
        for (int at = 0; at <= length; ++at) {
            const QByteArray head(at, 'a'), tail(length - at, 'b');
            // The plain second string shows that reading goes on at the right place after a string
            // with an escape.
            const auto escaped = JsonDocument::parse("[\"" + head + "\\n" + tail + "\",\"" + head + "\"]");
            auto it = escaped->root().toArray().begin();
            ASSERT_EQ((*it).toString(), QString::fromLatin1(head + "\n" + tail));
            ++it;
            ASSERT_EQ((*it).toString(), QString::fromLatin1(head));
            // Three bytes for one character, so at some offsets the character lies across the edge
            // of a block.
            const QByteArray utf8 = "\"" + head + "\xe4\xb8\xad" + tail + "\"";
            ASSERT_EQ(JsonDocument::parse(utf8)->root().toString(), QString::fromLatin1(head) + QStringLiteral("中") +
                                                                         QString::fromLatin1(tail));
            // The NUL is part of the data, since QByteArray carries its length. It must be refused
            // like other control characters and not be taken for the end of the text.
            for (const char bad : {'\x01', '\x1f', '\n', '\0'})
                ASSERT_THROW(JsonDocument::parse("\"" + head + bad + tail + "\""), FormatError) << length << " " << at;
            ASSERT_THROW(JsonDocument::parse("\"" + head + "\\x" + tail + "\""), FormatError);
            ASSERT_THROW(JsonDocument::parse("\"" + head), FormatError);
            // The input ends right after the backslash, so the reader has to notice the end before
            // it looks at the escaped character.
            ASSERT_THROW(JsonDocument::parse("\"" + head + "\\"), FormatError);
        }
    }
}
