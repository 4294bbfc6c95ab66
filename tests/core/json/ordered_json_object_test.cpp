#include "core/json/ordered_json_object.h"

#include "core/json/json_reader.h"

#include <QtCore/QJsonDocument>
#include <gtest/gtest.h>

// Text read from elsewhere can hold bytes that are not UTF-8; one such string used to cost the
// whole object when read back as a QJsonObject.
TEST(OrderedJsonObject, InvalidUtf8InAStringKeepsEveryMember) {
    const OrderedJsonObject o = OrderedJsonObject::fromJsonText(R"({"a":1,"b":"x)" "\xff\xfe" R"(y","c":[true]})");
    EXPECT_EQ(o.keys(), (QStringList{"a", "b", "c"}));
    const QJsonObject qt = o.toQt();
    EXPECT_EQ(qt.value("a").toInt(), 1);
    EXPECT_EQ(qt.value("b").toString(), QStringLiteral("x\uFFFD\uFFFDy"));
    EXPECT_TRUE(qt.value("c").isArray());
    QJsonParseError error;
    QJsonDocument::fromJson(o.text(), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << o.text().toStdString();
}

// Keys the writer escapes (a control character, a quote, a lone surrogate) beside non-ASCII text.
TEST(OrderedJsonObject, ContainsFindsKeysWhateverTheirEscapes) {
    const QStringList keys = {QStringLiteral("名前"), QStringLiteral("名\t前"), QStringLiteral("引用\"符\""),
                              QString(QChar(0xD800)) + QStringLiteral("孤"), QStringLiteral("plain")};
    const OrderedJsonObject written = OrderedJsonObject::written([&](JsonWriter &w) {
        w.beginObject();
        for (const QString &k : keys) {
            w.key(k);
            w.value(1);
        }
        w.endObject();
    });
    QJsonObject qt;
    for (const QString &k : keys) qt.insert(k, 1);
    for (const OrderedJsonObject &o : {written, OrderedJsonObject(qt)}) {
        for (const QString &k : keys) EXPECT_TRUE(o.contains(k)) << k.toStdString() << " in " << o.text().toStdString();
        EXPECT_FALSE(o.contains(QStringLiteral("名")));
        EXPECT_FALSE(o.contains(QString()));
    }
}

// Each member comes through as a QJsonObject on its own merits, whatever the other keys hold: text
// that is not UTF-8 and lone surrogate escapes beside characters beyond the basic plane.
TEST(OrderedJsonObject, EveryMemberIsFoundWhateverTheOtherKeysHold) {
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    const QString rat = QString::fromUtf8("\xF0\x9F\x90\x80");
    struct Case {
        const char *name;
        QByteArray text;
        QStringList keys;  // as read, in the order of their values 0, 1, 2
    };
    const QList<Case> cases = {
        {"invalid UTF-8 and a lone low surrogate beside an emoji",
         "{\"a\":0,\"\xF0\x9F\x98\x80\":1,\"\xff\\udc00\":2}",
         {"a", emoji, QStringLiteral("\uFFFD") + QChar(0xDC00)}},
        {"invalid UTF-8 and a lone high surrogate beside an emoji",
         "{\"\xF0\x9F\x98\x80\":0,\"\\ud800\xff\":1,\"a\":2}",
         {emoji, QString(QChar(0xD800)) + QStringLiteral("\uFFFD"), "a"}},
        {"a lone high surrogate beside another emoji",
         "{\"a\":0,\"\xF0\x9F\x90\x80\":1,\"\\ud83d\":2}",
         {"a", rat, QString(QChar(0xD83D))}},
        {"a lone low surrogate first",
         "{\"\\udc00\":0,\"a\":1,\"\xF0\x9F\x98\x80\":2}",
         {QString(QChar(0xDC00)), "a", emoji}},
        {"invalid UTF-8 in a value only", "{\"a\":0,\"b\":\"\xff\\ud800\",\"c\":2}", {"a", "b", "c"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const OrderedJsonObject o = OrderedJsonObject::fromJsonText(c.text);
        EXPECT_EQ(o.keys(), c.keys);
        const QJsonObject qt = o.toQt();
        EXPECT_EQ(qt.size(), c.keys.size());
        for (qsizetype i = 0; i < c.keys.size(); ++i) {
            if (c.keys[i] == u"b") continue;  // the text value
            EXPECT_EQ(qt.value(c.keys[i]).toInt(-1), i) << "member " << i << " of " << o.text().toStdString();
            EXPECT_EQ(o.value(c.keys[i]).toInt(-1), i);
        }
    }
}
