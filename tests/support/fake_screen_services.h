#pragma once

#include "application/state/screen_services.h"

#include <QtCore/QStringList>
#include <QtQml/qqml.h>

// The root's screen services for screen tests, in QML as FakeScreenServices (import
// Quillmere.Testing after registerType()). The editor requests are the real ones (a test window
// that hosts an editor answers them with editorClosed()); the rest is recorded in `calls` as
// "op:argument": pages, messages, worker logs, syncs (answered {granted: true}) and the settings
// pages' backup and archive calls (answered as cancelled).
class FakeScreenServices : public ScreenServices {
    Q_OBJECT
    Q_PROPERTY(QStringList calls MEMBER calls NOTIFY callsChanged)

public:
    explicit FakeScreenServices(QObject *parent = nullptr) : ScreenServices(parent) {
        connect(this, &ScreenServices::pageRequested, this,
                [this](int kind, const QVariantMap &) { record(QStringLiteral("page:") + QString::number(kind)); });
        connect(this, &ScreenServices::messageRequested, this,
                [this](const QString &text) { record(QStringLiteral("message:") + text); });
        connect(this, &ScreenServices::workerLogsRequested, this,
                [this](const QString &id) { record(QStringLiteral("logs:") + id); });
        connect(this, &ScreenServices::editRequested, this,
                [this](const QString &id) { record(QStringLiteral("edit:") + id); });
        connect(this, &ScreenServices::newTodoRequested, this,
                [this](const QString &listId, const QString &, bool, bool) { record(QStringLiteral("new:") + listId); });
        connect(this, &ScreenServices::newTodoForDayRequested, this, [this](int y, int m, int d) {
            record(QStringLiteral("newForDay:%1-%2-%3").arg(y).arg(m).arg(d));
        });
        connect(this, &ScreenServices::templateEditorRequested, this,
                [this](const QString &title, const QStringList &) { record(QStringLiteral("template:") + title); });
        connect(this, &ScreenServices::libraryEditorRequested, this,
                [this](const QString &title, const QStringList &, const QStringList &tags, const QString &icon) {
                    record(QStringLiteral("library:%1|%2|%3").arg(title, tags.join(u','), icon));
                });
    }

    static void registerType() {
        qmlRegisterType<FakeScreenServices>("Quillmere.Testing", 1, 0, "FakeScreenServices");
    }

    QCoro::QmlTask syncNow() override {
        record(QStringLiteral("sync"));
        return []() -> QCoro::Task<QVariant> {
            co_return QVariantMap{{QStringLiteral("granted"), true}, {QStringLiteral("failure"), QString()}};
        }();
    }
    QCoro::Task<std::optional<QString>> exportData() override {
        record(QStringLiteral("export"));
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<int>> importData(ImportCheck) override {
        record(QStringLiteral("import"));
        co_return std::nullopt;
    }
    QCoro::Task<> restoreArchived(Todo todo) override {
        record(QStringLiteral("restore:") + todo.id);
        co_return;
    }
    QCoro::Task<> deleteArchived(Todo todo) override {
        record(QStringLiteral("delete:") + todo.id);
        co_return;
    }

    QStringList calls;

signals:
    void callsChanged();

private:
    void record(const QString &call) {
        calls.append(call);
        emit callsChanged();
    }
};
