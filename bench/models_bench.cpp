#include "sample_todos.h"

#include "application/state/models/list_model_base.h"
#include "application/state/models/todo_roles.h"
#include "application/state/settings_controller.h"
#include "application/state/todo_controller.h"
#include "data/local/preference_store.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QMetaProperty>
#include <QtQml/QJSValue>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QCoro/QCoroTask>
#include <benchmark/benchmark.h>
#include <functional>
#include <memory>

// What a screen pays for one change: the QML work behind a settings change (every binding on the
// settings controller) and behind one todo edit among 10,000 (one QML object per row, as a list
// view's delegates). Each pair runs the old way first; the second reports its time as a ratio of
// the first ("x_old", below 1 is faster), measured in the same run.

namespace {

double g_singleSignalMs = 0;
double g_resetMs = 0;

QStringList watchedSettings(const SettingsController &settings) {
    QStringList names;
    const QMetaObject *meta = settings.metaObject();
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i)
        if (!meta->property(i).isConstant()) names.append(QString::fromLatin1(meta->property(i).name()));
    return names;
}

// A QML object reading every settings property. With `singleSignal`, every read is redone on each
// `changed()`, which is what bindings did while all properties notified through that one signal;
// otherwise each read is a binding on the property's own signal.
QByteArray settingsQml(const QStringList &names, bool singleSignal) {
    // The count lives in a plain object, so that counting creates no dependency of its own.
    QByteArray qml =
        "import QtQml\nQtObject {\n    required property var settings\n    property var counter: ({n: 0})\n"
        "    function note(value) { counter.n++; return value }\n";
    if (singleSignal) {
        qml +=
            "    property Connections reader: Connections {\n        target: settings\n        function onChanged() "
            "{\n";
        for (const QString &n : names) qml += "            note(settings." + n.toUtf8() + ")\n";
        qml += "        }\n    }\n";
    } else {
        for (const QString &n : names)
            qml += "    property var p_" + n.toUtf8() + ": note(settings." + n.toUtf8() + ")\n";
    }
    return qml + "}\n";
}

void waitReady(SettingsController &settings) {
    QEventLoop loop;
    auto task = [](SettingsController *s, QEventLoop *l) -> QCoro::Task<> {
        co_await s->ready().wait();
        l->quit();
    }(&settings, &loop);
    if (!settings.isReady()) loop.exec();
}

void settingsChange(benchmark::State &state, bool singleSignal) {
    SettingsController settings(PreferenceStore::inMemory());
    waitReady(settings);
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(settingsQml(watchedSettings(settings), singleSignal), QUrl());
    std::unique_ptr<QObject> view(
        component.createWithInitialProperties({{"settings", QVariant::fromValue(&settings)}}));
    if (!view) {
        state.SkipWithError(component.errorString().toStdString().c_str());
        return;
    }
    bool value = false;
    auto evaluations = [&] { return view->property("counter").value<QJSValue>().property("n").toInt(); };
    const int before = evaluations();
    QElapsedTimer timer;
    qint64 nanos = 0;
    for (auto _ : state) {
        value = !value;
        timer.start();
        settings.setReduceMotion(value);
        nanos += timer.nsecsElapsed();
    }
    const double ms = nanos / 1e6 / double(state.iterations());
    state.counters["ms"] = ms;
    state.counters["bindings"] = double(evaluations() - before) / double(state.iterations());
    if (singleSignal)
        g_singleSignalMs = ms;
    else if (g_singleSignalMs > 0)
        state.counters["x_old"] = ms / g_singleSignalMs;
}

void BM_SettingsChange_SingleSignal(benchmark::State &state) { settingsChange(state, true); }
void BM_SettingsChange_PerProperty(benchmark::State &state) { settingsChange(state, false); }

// The old way: the whole list handed over again on every change.
class ResettingTodoModel : public QAbstractListModel {
public:
    explicit ResettingTodoModel(TodoController &controller) : m_controller(controller) {
        connect(&controller, &TodoController::changed, this, [this] {
            beginResetModel();
            m_rows = m_controller.todos().toList();
            endResetModel();
        });
        m_rows = controller.todos().toList();
    }
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    QVariant data(const QModelIndex &index, int role) const override {
        return TodoRoles::data(m_rows.at(index.row()), role);
    }
    QHash<int, QByteArray> roleNames() const override { return TodoRoles::names(); }

private:
    TodoController &m_controller;
    QList<Todo> m_rows;
};

// The new way: the base of the list models, following the controller row by row.
class RowTodoModel : public ListModelBase {
public:
    explicit RowTodoModel(TodoController &controller) : m_controller(controller) {
        connect(&controller, &TodoController::changed, this, [this] { refresh(); });
        refresh();
    }
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    QVariant data(const QModelIndex &index, int role) const override {
        return TodoRoles::data(m_rows.at(index.row()), role);
    }
    QHash<int, QByteArray> roleNames() const override { return TodoRoles::names(); }

private:
    void refresh() {
        applyRows(
            m_rows, m_controller.todos().toList(), [](const Todo &t) { return t.id; }, std::equal_to<Todo>());
    }
    TodoController &m_controller;
    QList<Todo> m_rows;
};

// A list screen's share: one QML object per todo reading its title and completion.
void todoEdit(benchmark::State &state, bool reset) {
    TodoController controller;
    controller.restore(makeSampleTodos(10000));
    std::unique_ptr<QAbstractItemModel> model;
    if (reset)
        model = std::make_unique<ResettingTodoModel>(controller);
    else
        model = std::make_unique<RowTodoModel>(controller);
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(R"(
import QtQml
import QtQml.Models
Instantiator {
    delegate: QtObject {
        property string shown: model.title + (model.completed ? " done" : "")
    }
})",
                      QUrl());
    std::unique_ptr<QObject> rows(component.create());
    if (!rows) {
        state.SkipWithError(component.errorString().toStdString().c_str());
        return;
    }
    rows->setProperty("model", QVariant::fromValue(model.get()));
    const Todo target = controller.todos().at(5001);
    QElapsedTimer timer;
    qint64 nanos = 0;
    for (auto _ : state) {
        timer.start();
        controller.toggleCompleted(target);
        nanos += timer.nsecsElapsed();
    }
    const double ms = nanos / 1e6 / double(state.iterations());
    state.counters["ms"] = ms;
    state.counters["objects"] = rows->property("count").toInt();
    if (reset)
        g_resetMs = ms;
    else if (g_resetMs > 0)
        state.counters["x_old"] = ms / g_resetMs;
}

void BM_TodoEdit_ModelReset(benchmark::State &state) { todoEdit(state, true); }
void BM_TodoEdit_RowUpdate(benchmark::State &state) { todoEdit(state, false); }

}  // namespace

BENCHMARK(BM_SettingsChange_SingleSignal)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SettingsChange_PerProperty)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TodoEdit_ModelReset)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_TodoEdit_RowUpdate)->Unit(benchmark::kMillisecond)->Iterations(10);
