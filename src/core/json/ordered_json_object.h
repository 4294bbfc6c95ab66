#pragma once

#include "core/json/json_writer.h"

#include <QtCore/QByteArray>
#include <QtCore/QJsonObject>
#include <QtCore/QJsonValue>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <utility>

class JsonObject;

// A JSON object that keeps its members in the order they were written, held as its compact UTF-8
// text. QJsonObject sorts its keys, so a form whose key order matters to the people and programs
// reading it (what is sent to a server, what is stored) travels as this instead. Readers ask for a
// QJsonObject when they need one.
class OrderedJsonObject {
public:
    OrderedJsonObject() : m_text(QByteArrayLiteral("{}")) {}
    // From a QJsonObject: its keys in QJsonObject's (sorted) order.
    OrderedJsonObject(const QJsonObject &object);  // NOLINT: implicit on purpose, as a QJsonObject is one
    // The members of a read object in the order they were read.
    static OrderedJsonObject fromObject(const JsonObject &object);
    // Throws FormatError when the text is not a JSON object.
    static OrderedJsonObject fromJsonText(const QByteArray &utf8);
    // `write(JsonWriter &)` writes exactly one object.
    template <typename Write>
    static OrderedJsonObject written(Write &&write) {
        QByteArray out;
        JsonWriter w(out);
        std::forward<Write>(write)(w);
        return OrderedJsonObject(std::move(out));
    }
    // A record's JSON form as its writeJson(JsonWriter &) writes it.
    template <typename Record>
    static OrderedJsonObject of(const Record &record) {
        return written([&](JsonWriter &w) { record.writeJson(w); });
    }

    const QByteArray &text() const { return m_text; }
    QJsonObject toQt() const;
    bool isEmpty() const { return m_text.size() <= 2; }
    bool contains(const QString &key) const;
    QJsonValue value(const QString &key) const;
    QStringList keys() const;  // in their order

    // Equal members, whatever their order.
    friend bool operator==(const OrderedJsonObject &a, const OrderedJsonObject &b) {
        return a.m_text == b.m_text || a.toQt() == b.toQt();
    }

private:
    explicit OrderedJsonObject(QByteArray compact) : m_text(std::move(compact)) {}
    QByteArray m_text;
};
