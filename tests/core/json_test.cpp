#include "core/json/json_reader.h"
#include "core/json/json_writer.h"
#include "core/app_error.h"

#include <gtest/gtest.h>

TEST(JsonWriter, KeepsKeyOrderAndTellsIntegersFromReals) {
    QByteArray out;
    JsonWriter w(out);
    w.beginObject();
    w.field("z", 1);
    w.field("a", 3.0);
    w.field("m", 2.5);
    w.field("s", QStringLiteral("x"));
    w.nullField("n");
    w.key("list");
    w.beginArray();
    w.value(true);
    w.beginObject();
    w.endObject();
    w.endArray();
    w.endObject();
    EXPECT_EQ(out, R"({"z":1,"a":3.0,"m":2.5,"s":"x","n":null,"list":[true,{}]})");
}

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
    const QString text =
        QStringLiteral("quote\" back\\ nl\n tab\t bell\x07 中文 😀 ") + QString(QChar(0xD800)) + QStringLiteral("end");
    QByteArray out;
    JsonWriter(out).value(text);
    EXPECT_TRUE(out.contains("\\\"") && out.contains("\\\\") && out.contains("\\n") && out.contains("\\u0007"));
    EXPECT_TRUE(out.contains("\\ud800"));  // lone surrogate kept as an escape
    const auto doc = JsonDocument::parse(out);
    EXPECT_EQ(doc->root().toString(), text);
}

TEST(JsonReader, KeepsIntegersAndRealsApart) {
    const auto doc = JsonDocument::parse(R"({"i": 3, "r": 3.0, "e": 1e2, "big": 123456789012345678901234, "neg": -7})");
    const JsonObject o = doc->root().toObject();
    EXPECT_TRUE(o.value("i")->isInteger());
    EXPECT_TRUE(o.value("r")->isReal());
    EXPECT_TRUE(o.value("e")->isReal());
    EXPECT_TRUE(o.value("big")->isReal());
    EXPECT_EQ(o.value("neg")->toInteger(), -7);
    EXPECT_EQ(json::requireInteger(o, "i"), 3);
    EXPECT_THROW(json::requireInteger(o, "r"), FormatError);
    EXPECT_DOUBLE_EQ(json::requireNumber(o, "i"), 3.0);
}

TEST(JsonReader, StrictHelpersNameWhatWasWrong) {
    const auto doc = JsonDocument::parse(R"({"s": "text", "n": null, "b": "true", "t": "2024-01-02T03:04:05.000"})");
    const JsonObject o = doc->root().toObject();
    EXPECT_EQ(json::optionalString(o, "n"), std::nullopt);
    EXPECT_EQ(json::optionalString(o, "absent"), std::nullopt);
    EXPECT_TRUE(json::optionalInstant(o, "t").has_value());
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
    const QByteArray bad[] = {
        "",  "{",   "[1,]",  "{\"a\" 1}",          "\"unterminated", "01",         "1.",
        "-", "tru", "[1] 2", "\"bad \\x escape\"", "\"ctrl \x01\"",  "{\"a\":1,}", QByteArray(10000, '[')};
    for (const QByteArray &text : bad)
        EXPECT_THROW(JsonDocument::parse(text), FormatError) << text.left(20).constData();
}

TEST(JsonReader, FindsKeysInAnyOrderAndDecodesEscapedKeys) {
    const auto doc = JsonDocument::parse(R"({"a":1,"b":2,"c":3,"k\u0065y":4})");
    const JsonObject o = doc->root().toObject();
    EXPECT_EQ(o.value("c")->toInteger(), 3);
    EXPECT_EQ(o.value("a")->toInteger(), 1);  // before the previous hit
    EXPECT_EQ(o.value("key")->toInteger(), 4);
    EXPECT_FALSE(o.value("d").has_value());
    EXPECT_EQ(o.size(), 4u);
    EXPECT_EQ(o.toQt().value("key").toInt(), 4);
}
