#pragma once

#include "data/local/app_review_local_store.h"
#include "domain/review/app_review.h"

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtQml/qqmlregistration.h>
#include <QCoro/QCoroTask>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class AppReviewGateway;
class Clock;
class PackageInfoSource;
class PreferenceStore;

// Decides when to show the store's review prompt and shows it: counts the days of use and the
// supervisor tasks that complete, and asks the review rule after each new day and each completed
// task. On the desktop the store prompt is unavailable, so the counting goes on silently.
class AppReviewController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the application root")
    Q_PROPERTY(bool initialized READ isInitialized NOTIFY initializedChanged)
    Q_PROPERTY(QString versionText READ versionText NOTIFY versionTextChanged)

public:
    // Answers whether a focus session is under way (the prompt waits for none).
    using BusyQuery = std::function<bool()>;

    static inline const QString kFallbackVersion = QStringLiteral("0.1.2");
    static inline const QString kFallbackBuildNumber = QStringLiteral("2");

    AppReviewController(BusyQuery isFocusBusy, std::shared_ptr<PreferenceStore> preferences,
                        std::shared_ptr<AppReviewGateway> gateway = nullptr,
                        std::shared_ptr<PackageInfoSource> packageInfo = nullptr,
                        std::shared_ptr<Clock> clock = nullptr, QObject *parent = nullptr);
    ~AppReviewController() override;

    // Reads the version (waiting at most packageInfoTimeout) and the review state, once.
    QCoro::Task<> init();
    // Records today as a day of use; asks the rule when the day is new.
    QCoro::Task<std::optional<ReviewTriggerReason>> recordActiveDay();
    // Counts one completed supervisor task and asks the rule.
    QCoro::Task<std::optional<ReviewTriggerReason>> onTobbinTaskCompleted();
    QCoro::Task<bool> isPlatformSupported();
    // Opens the store listing and records that the user rated.
    QCoro::Task<> requestManualStoreReview();
    // Hidden diagnostics: show the prompt now without asking the rule / clear the review state.
    QCoro::Task<> forcePromptForTesting();
    QCoro::Task<> resetForTesting();

    const AppReviewLocalSnapshot &snapshot() const { return m_snapshot; }
    bool isInitialized() const { return m_initialized; }
    QString versionText() const { return m_versionText; }

    void setPackageInfoTimeout(std::chrono::milliseconds timeout) { m_packageInfoTimeout = timeout; }

signals:
    void changed();
    // The change signal of each QML property above, emitted only when its value moved, so a
    // binding re-evaluates only for what it reads. `changed()` stays the one signal for the root.
    void initializedChanged();
    void versionTextChanged();

private:
    QCoro::Task<> runInit();
    QCoro::Task<std::optional<ReviewTriggerReason>> evaluateAndPrompt(Instant now);
    QCoro::Task<> reload();

    BusyQuery m_isFocusBusy;
    AppReviewLocalStore m_store;
    std::shared_ptr<AppReviewGateway> m_gateway;
    std::shared_ptr<PackageInfoSource> m_packageInfo;
    std::shared_ptr<Clock> m_clock;
    std::chrono::milliseconds m_packageInfoTimeout{500};
    AppReviewLocalSnapshot m_snapshot;
    bool m_initialized = false;
    std::shared_ptr<QCoro::Task<>> m_pendingInit;
    QString m_versionText = kFallbackVersion + QLatin1Char('+') + kFallbackBuildNumber;
    // What each property signal last told; checked after every `changed()`.
    struct Told {
        bool initialized;
        QString versionText;
    } m_told;
    void signalMovedProperties();
};
