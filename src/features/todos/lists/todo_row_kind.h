#pragma once

#include <QtCore/QObject>
#include <QtQml/qqmlregistration.h>

// What a row of a grouped todo list is. Every grouped list gives it as its `rowKind` role, and its
// view draws each kind one way: a section header (a completed header closes a list's groups), an
// open todo, a completed (dimmed) todo, or a divider line. QML reads the values as TodoRowKind.Header …
class TodoRowKinds : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(TodoRowKind)
    QML_UNCREATABLE("TodoRowKind only names the kinds of rows")

public:
    enum Kind { Header, Todo, Done, Divider, CompletedHeader };
    Q_ENUM(Kind)
};
using TodoRowKind = TodoRowKinds::Kind;
