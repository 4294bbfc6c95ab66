#include "features/todos/lists/todo_card_warm_up.h"

#include <QtCore/QDebug>
#include <QtCore/QTimer>
#include <QtCore/QVariantMap>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQml/QQmlIncubator>

namespace {
// Latin, digits and Han, as a list's titles and meta lines hold: the Han fallback face is loaded
// for each size too.
const QString kSample = QStringLiteral("Review the plan 0123 整理项目报告");

QVariantMap propertiesOf(qsizetype part) {
    // As wide as a row of the split pane, so that every text is laid out as on the page.
    QVariantMap properties{{QStringLiteral("width"), 600}};
    if (part == 0)
        properties.insert(QStringLiteral("rowData"), QVariantMap{{QStringLiteral("title"), kSample},
                                                                 {QStringLiteral("metaListName"), kSample},
                                                                 {QStringLiteral("metaTail"), kSample}});
    else
        properties.insert({{QStringLiteral("groupName"), kSample}, {QStringLiteral("groupCount"), 12}});
    return properties;
}
}  // namespace

// Tells the warm-up when its part is built; asynchronous, so the window's incubator builds it in
// the spare time between frames.
class TodoCardWarmUp::Incubator final : public QQmlIncubator {
public:
    explicit Incubator(TodoCardWarmUp *owner) : QQmlIncubator(Asynchronous), m_owner(owner) {}
    ~Incubator() override { delete takeObject(); }
    QObject *takeObject() {
        QObject *made = status() == Ready ? object() : nullptr;
        clear();
        return made;
    }

protected:
    void statusChanged(Status status) override {
        // Not from inside the incubator's own call: the owner drops it.
        if (status == Ready || status == Error) QTimer::singleShot(0, m_owner, &TodoCardWarmUp::built);
    }

private:
    TodoCardWarmUp *m_owner;
};

TodoCardWarmUp::TodoCardWarmUp(QObject *parent) : QObject(parent) {}

TodoCardWarmUp::~TodoCardWarmUp() = default;

QList<QUrl> TodoCardWarmUp::parts() {
    return {QUrl(QStringLiteral("qrc:/Quillmere/Todos/Lists/TodoRowCard.qml")),
            QUrl(QStringLiteral("qrc:/Quillmere/Todos/Lists/TodoGroupHeaderRow.qml"))};
}

void TodoCardWarmUp::componentComplete() {
    // Not while the screens around it are still being made.
    QTimer::singleShot(0, this, &TodoCardWarmUp::loadNext);
}

void TodoCardWarmUp::loadNext() {
    QQmlEngine *engine = qmlEngine(this);
    if (!engine) m_next = parts().size();
    if (m_next >= parts().size()) {
        emit readyChanged();
        return;
    }
    auto component = std::make_shared<QQmlComponent>(engine, parts().at(m_next), QQmlComponent::Asynchronous);
    m_components.append(component);
    if (!component->isLoading()) {
        build();
        return;
    }
    connect(component.get(), &QQmlComponent::statusChanged, this, [this](QQmlComponent::Status status) {
        if (status != QQmlComponent::Loading) build();
    });
}

void TodoCardWarmUp::build() {
    QQmlComponent &component = *m_components.last();
    if (!component.isReady()) {
        qWarning().noquote() << component.errorString();
        ++m_next;
        QTimer::singleShot(0, this, &TodoCardWarmUp::loadNext);
        return;
    }
    m_incubator = std::make_unique<Incubator>(this);
    m_incubator->setInitialProperties(propertiesOf(m_next));
    component.create(*m_incubator);
}

void TodoCardWarmUp::built() {
    if (!m_incubator) return;
    for (const QQmlError &error : m_incubator->errors()) qWarning().noquote() << error.toString();
    delete m_incubator->takeObject();
    m_incubator.reset();
    ++m_next;
    QTimer::singleShot(0, this, &TodoCardWarmUp::loadNext);
}
