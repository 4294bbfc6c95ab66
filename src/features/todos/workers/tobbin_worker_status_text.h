#pragma once

#include "core/clock.h"
#include "domain/tobbin/tobbin_worker.h"
#include "domain/tobbin/tobbin_worker_presence.h"

#include <QtCore/QString>

class AppLocalizations;

// The one-line text of a worker's status (or of all workers' summary), in the language of the
// given texts. A heartbeat time is shown as the local HH:mm; a kind that needs one and has none
// shows the clock's current local time. Mailbox folders passed over follow on a second line.
QString tobbinWorkerStatusText(const AppLocalizations &texts, const TobbinWorkerStatusDescription &status,
                               const Clock &clock = *Clock::system());

// "Cursor Agent" or "Codex", the same in both languages.
QString tobbinAgentLabel(TobbinAgentProvider provider);
