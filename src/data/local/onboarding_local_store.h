#pragma once

#include <QtCore/QString>
#include <QCoro/QCoroTask>
#include <memory>

class PreferenceStore;

// Whether the start-up tutorial is due: one flag, "onboarding.completed.v1", written only as true.
// A store that already holds data of an earlier version counts as having finished it, and so does
// one that started over from a damaged file.
class OnboardingLocalStore {
public:
    static inline const QString kCompletedKey = QStringLiteral("onboarding.completed.v1");

    // Without a store every question answers "not due" and nothing is written.
    explicit OnboardingLocalStore(std::shared_ptr<PreferenceStore> store);

    // Writes the flag when it finds earlier data, so the answer stays the same from then on.
    QCoro::Task<bool> shouldShow();
    QCoro::Task<> markCompleted();
    // Any of the earlier settings keys, or a stored todo list other than "[]" (blanks ignored).
    QCoro::Task<bool> hasLegacyUsage();

private:
    std::shared_ptr<PreferenceStore> m_store;
};
