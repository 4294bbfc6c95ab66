#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtQml/qqmlregistration.h>
#include <QCoro/QCoroTask>
#include <memory>
#include <optional>

class AppReviewController;
class Clock;
class PackageInfoSource;
class SettingsController;

// The about page: the version line, the link targets of its tiles and of the help page, the
// filing record and the closing lines. Link keys: "website", "contact", "terms", "privacy",
// "personalInfo", "icp", and the help topics "todos", "tobbin", "accountSync", "notifications",
// "appearance", "pinnedWidget", "feedback".
class AboutPageModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The interface language; the legal pages follow it. Defaults to the language in force.
    Q_PROPERTY(QString languageCode READ languageCode WRITE setLanguageCode NOTIFY languageCodeChanged)
    Q_PROPERTY(QString versionText READ versionText NOTIFY versionTextChanged)
    // The filing record, when the build sets its number; empty in a default build.
    Q_PROPERTY(QString icpFilingNumber READ icpFilingNumber CONSTANT)
    Q_PROPERTY(QString icpOperator READ icpOperator NOTIFY languageCodeChanged)
    Q_PROPERTY(QString copyrightLine READ copyrightLine CONSTANT)
    // In the interface language.
    Q_PROPERTY(QString rightsLine READ rightsLine NOTIFY rightsLineChanged)

public:
    explicit AboutPageModel(QObject *parent = nullptr);
    ~AboutPageModel() override;

    QString languageCode() const;
    void setLanguageCode(const QString &code);
    QString versionText() const { return m_versionText; }
    QString icpFilingNumber() const;
    QString icpOperator() const;
    QString copyrightLine() const;
    QString rightsLine() const;

    // The address a tile opens; empty for an unknown key.
    Q_INVOKABLE QString linkUrl(const QString &key) const;

    // Reads the version line once from the installed build: version + " (" + build number + ")";
    // a failure leaves it empty. The about page calls this when it is created.
    Q_INVOKABLE void readVersion();
    QCoro::Task<> readVersion(std::shared_ptr<PackageInfoSource> source);

signals:
    void languageCodeChanged();
    void versionTextChanged();
    void rightsLineChanged();

private:
    std::optional<QString> m_languageCode;
    QString m_versionText;
};

// The store review card: hidden until the platform answers that store reviews are supported (never
// on the desktop), a tap opens the store listing, and five quick taps on its icon open the review
// debug dialog.
class AppReviewCardModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(AppReviewController *reviewController READ reviewController WRITE setReviewController NOTIFY
                   reviewControllerChanged)
    Q_PROPERTY(SettingsController *settings READ settings WRITE setSettings NOTIFY debugLinesChanged)
    Q_PROPERTY(bool shown READ shown NOTIFY shownChanged)
    Q_PROPERTY(QStringList debugLines READ debugLines NOTIFY debugLinesChanged)
    Q_PROPERTY(QString tobbinName READ tobbinName NOTIFY debugLinesChanged)

public:
    static constexpr std::int64_t kQuickTapMicros = 2'000'000;

    explicit AppReviewCardModel(QObject *parent = nullptr);
    ~AppReviewCardModel() override;

    AppReviewController *reviewController() const;
    void setReviewController(AppReviewController *controller);
    SettingsController *settings() const;
    void setSettings(SettingsController *settings);
    void setClock(std::shared_ptr<Clock> clock);

    bool shown() const { return !m_checking && m_supported; }
    QStringList debugLines() const;
    QString tobbinName() const;

    // One tap on the star; true (and debugRequested) at the fifth tap, each within 2 s of the last.
    Q_INVOKABLE bool tapIcon();
    Q_INVOKABLE void openStore();
    Q_INVOKABLE void resetReviewData();
    Q_INVOKABLE void forcePrompt();
    Q_INVOKABLE void simulateTobbinTask();

    QCoro::Task<> checkSupport();

signals:
    void reviewControllerChanged();
    void shownChanged();
    void debugLinesChanged();
    void debugRequested();
    void closeDebugRequested();

private:
    QPointer<AppReviewController> m_review;
    QPointer<SettingsController> m_settings;
    QMetaObject::Connection m_connection;
    std::shared_ptr<Clock> m_clock;
    bool m_supported = false;
    bool m_checking = true;
    int m_quickTaps = 0;
    std::optional<std::int64_t> m_lastTapMicros;
};
