/*
 * Builds a worker and a status description per case, feeds both to buildTobbinWorkerChecks with a
 * desktop flag, and compares the returned rows with a written-out list. The comparison is of whole
 * lists, so the order of the rows, their states, suggested actions and heartbeat times must match
 * together. A second test pins the text form of the three enums.
 */
#include "domain/tobbin/tobbin_worker_diagnostics.h"

#include <gtest/gtest.h>

namespace {
using Id = TobbinWorkerCheckId;
using State = TobbinWorkerCheckState;
using Action = TobbinWorkerCheckAction;
using Presence = TobbinWorkerPresence;

// The same constant goes into the status and into the expected heartbeat row, so a row must hand
// the time on as it was given.
const Instant kBeat = Instant::fromUtcFields(2025, 3, 7, 9, 0).toLocal();

// Leaves the other fields at their defaults, since the cases differ only in the enabled flag and
// the workspace.
TobbinWorker worker(bool enabled, bool withWorkspace) {
    TobbinWorker w;
    w.id = QStringLiteral("w1");
    w.enabled = enabled;
    // The missing workspace is two spaces rather than an unset path, so the desktop cases also
    // show that a blank path counts as none.
    if (withWorkspace)
        w.workspacePath = QStringLiteral("/work/repo");
    else
        w.workspacePath = QStringLiteral("  ");
    return w;
}

// Leaves kind and the counts at their defaults; the cases vary only presence and heartbeat.
TobbinWorkerStatusDescription status(Presence presence, std::optional<Instant> heartbeat = std::nullopt) {
    TobbinWorkerStatusDescription s;
    s.presence = presence;
    s.heartbeatAt = heartbeat;
    return s;
}
}  // namespace

TEST(TobbinWorkerChecks, Rows) {
    struct Case {
        const char *name;
        bool isDesktop;
        TobbinWorkerStatusDescription status;
        TobbinWorker worker;
        QList<TobbinWorkerCheckItem> expected;
    };
    // The moment is fixed in the year 2000, so it is far beyond any freshness limit whenever the
    // test runs. The row still expects ok because the presence says online.
    const auto tenMinutesOld = Instant::fromUtcFields(2000, 1, 1).toLocal();
    // On the desktop a missing workspace blocks; elsewhere that row is ok even for a blank path. A
    // desktop worker that is not online is blocked if disabled, else told to choose a workspace if
    // it has none, else to launch. The agent row comes last, and only for a desktop worker that is
    // not online. Elsewhere a known heartbeat is ok even when offline, but still offers a refresh.
    const QList<Case> cases = {
        {"desktop, running",
         true,
         status(Presence::onlineRunning, kBeat),
         worker(true, true),
         {{Id::workspace, State::ok, {}, {}}, {Id::running, State::ok, {}, {}}, {Id::heartbeat, State::ok, {}, kBeat}}},
        {"desktop, disabled without workspace, offline",
         true,
         status(Presence::offline),
         worker(false, false),
         {{Id::workspace, State::blocked, Action::chooseWorkspace, {}},
          {Id::running, State::blocked, {}, {}},
          {Id::heartbeat, State::attention, Action::refreshStatus, {}},
          {Id::agent, State::attention, Action::openAgentGuide, {}}}},
        {"desktop, enabled without workspace, stale",
         true,
         status(Presence::stale, kBeat),
         worker(true, false),
         {{Id::workspace, State::blocked, Action::chooseWorkspace, {}},
          {Id::running, State::attention, Action::chooseWorkspace, {}},
          {Id::heartbeat, State::attention, Action::refreshStatus, kBeat},
          {Id::agent, State::attention, Action::openAgentGuide, {}}}},
        {"desktop, enabled with workspace, offline",
         true,
         status(Presence::offline),
         worker(true, true),
         {{Id::workspace, State::ok, {}, {}},
          {Id::running, State::attention, Action::launch, {}},
          {Id::heartbeat, State::attention, Action::refreshStatus, {}},
          {Id::agent, State::attention, Action::openAgentGuide, {}}}},
        // The heartbeat's age is not looked at here.
        {"desktop, idle with an old heartbeat",
         true,
         status(Presence::onlineIdle, tenMinutesOld),
         worker(true, true),
         {{Id::workspace, State::ok, {}, {}},
          {Id::running, State::ok, {}, {}},
          {Id::heartbeat, State::ok, {}, tenMinutesOld}}},
        {"elsewhere, unknown without heartbeat",
         false,
         status(Presence::unknown),
         worker(true, false),
         {{Id::workspace, State::ok, {}, {}},
          {Id::running, State::attention, Action::refreshStatus, {}},
          {Id::heartbeat, State::attention, Action::refreshStatus, {}}}},
        {"elsewhere, offline with a heartbeat",
         false,
         status(Presence::offline, kBeat),
         worker(false, false),
         {{Id::workspace, State::ok, {}, {}},
          {Id::running, State::attention, Action::refreshStatus, {}},
          {Id::heartbeat, State::ok, Action::refreshStatus, kBeat}}},
        {"elsewhere, running",
         false,
         status(Presence::onlineRunning, kBeat),
         worker(true, true),
         {{Id::workspace, State::ok, {}, {}},
          {Id::running, State::ok, {}, {}},
          {Id::heartbeat, State::ok, Action::refreshStatus, kBeat}}},
    };
    // The case name is printed on failure, as the rows alone would not tell which case broke.
    for (const Case &c : cases)
        EXPECT_EQ(buildTobbinWorkerChecks(c.isDesktop, c.status, c.worker), c.expected) << c.name;
}

// The text is the enum's type name, a dot and the value's name, so renaming a value changes the
// text.
TEST(TobbinWorkerChecks, TextForms) {
    EXPECT_EQ(toString(Id::heartbeat), QStringLiteral("TobbinWorkerCheckId.heartbeat"));
    EXPECT_EQ(toString(State::attention), QStringLiteral("TobbinWorkerCheckState.attention"));
    EXPECT_EQ(toString(Action::openAgentGuide), QStringLiteral("TobbinWorkerCheckAction.openAgentGuide"));
}
