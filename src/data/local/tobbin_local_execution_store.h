#pragma once

#include "core/clock.h"
#include "domain/tobbin/tobbin_worker.h"

#include <QtCore/QHash>
#include <QtCore/QJsonObject>
#include <QtCore/QString>
#include <QCoro/QCoroTask>
#include <memory>
#include <optional>

class PreferenceStore;

// The agent sessions of one todo on this device, so a requeued task continues its conversation.
struct TobbinLocalExecutionState {
    std::optional<QString> cursorSessionId;
    std::optional<QString> codexThreadId;
    std::optional<TobbinAgentProvider> lastAgentProvider;  // the agent of the last result that carried a session

    // The session the given agent would resume.
    std::optional<QString> sessionFor(TobbinAgentProvider provider) const {
        return provider == TobbinAgentProvider::codex ? codexThreadId : cursorSessionId;
    }
    // Absent keys are left out.
    QJsonObject toJson() const;
    // FormatError when a key holds something other than text; an unknown agent reads as none.
    static TobbinLocalExecutionState fromJson(const QJsonObject &o);

    friend bool operator==(const TobbinLocalExecutionState &, const TobbinLocalExecutionState &) = default;
};

// Every todo's sessions under "tobbin.local.execution.v1", one JSON object by todo id. Never
// synced: session ids only mean something to this device's agents. Entries are added or replaced,
// never removed. Without a store everything reads empty and writes do nothing. A value that is not
// a JSON object of objects is kept aside (preference_salvage.h) and reads as empty: a lost session
// only costs the next run a fresh start, while a read that keeps failing would hold every result
// and hand-over back for good.
class TobbinLocalExecutionStore {
public:
    static inline const QString kKey = QStringLiteral("tobbin.local.execution.v1");

    explicit TobbinLocalExecutionStore(std::shared_ptr<PreferenceStore> store,
                                       std::shared_ptr<const Clock> clock = Clock::system());

    QCoro::Task<QHash<QString, TobbinLocalExecutionState>> loadAll() const;
    QCoro::Task<std::optional<TobbinLocalExecutionState>> loadFor(QString todoId) const;
    QCoro::Task<> saveFor(QString todoId, TobbinLocalExecutionState state);

private:
    QHash<QString, TobbinLocalExecutionState> readAll() const;

    std::shared_ptr<PreferenceStore> m_store;
    std::shared_ptr<const Clock> m_clock;
};
