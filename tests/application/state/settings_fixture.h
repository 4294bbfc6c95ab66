#pragma once

#include "application/state/settings_controller.h"
#include "core/clock.h"
#include "data/local/preference_store.h"
#include "support/test_support.h"

#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

// A settings controller over a real SQLite preference file (so every write is counted) and a
// fixed clock. Fill the store, then start().
class SettingsFixture : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::shared_ptr<PreferenceStore> store = PreferenceStore::openSqlite(dir.filePath("preferences.sqlite"));
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>(Instant::fromUtcFields(2025, 3, 7, 9, 0, 0));
    std::unique_ptr<SettingsController> c;
    int notifications = 0;

    void start() {
        c = std::make_unique<SettingsController>(store, clock);
        QObject::connect(c.get(), &SettingsController::changed, [this] { ++notifications; });
        runTask(c->ready().wait());
        resetCounts();
    }
    void resetCounts() {
        notifications = 0;
        writesAtMark = store->writesIssued();
    }
    // Writes issued to the store since the last resetCounts().
    std::uint64_t writes() const { return store->writesIssued() - writesAtMark; }

    void TearDown() override {
        c.reset();
        store->flushBlocking();
    }

private:
    std::uint64_t writesAtMark = 0;
};
