#pragma once

#include <QtCore/QObject>
#include <QtCore/QUrl>
#include <QtQml/QQmlParserStatus>
#include <QtQml/qqmlregistration.h>
#include <memory>

class QQmlComponent;
class QQmlIncubator;

// Readies a list page's rows before the first page is opened: the first card and group header the
// window builds load their files, link them to the engine and load the font engines of their texts
// (each thread keeps its own), work the first opening of a list paid for on top of a later one.
// Made beside the window's screens, after its first frame: it loads each part's file on the QML
// loader's thread and builds one of it, unseen, by the window's incubator between frames, one part
// after the other, then drops what it built and keeps the loaded files.
class TodoCardWarmUp : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    // Every part was built once (or could not be).
    Q_PROPERTY(bool ready READ ready NOTIFY readyChanged)

public:
    explicit TodoCardWarmUp(QObject *parent = nullptr);
    ~TodoCardWarmUp() override;

    bool ready() const { return m_next >= parts().size() && !m_incubator; }

    // The files built, in order: a todo's card and a group header.
    static QList<QUrl> parts();

    void classBegin() override {}
    void componentComplete() override;

signals:
    void readyChanged();

private:
    class Incubator;
    void loadNext();
    void build();
    void built();

    qsizetype m_next = 0;
    QList<std::shared_ptr<QQmlComponent>> m_components;  // kept: their files stay loaded
    std::unique_ptr<Incubator> m_incubator;
};
