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
