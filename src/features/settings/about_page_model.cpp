/*
 * Backs an about page and its store review card. The page model builds texts and link addresses on
 * request from build settings and the language, and fills the version line through a coroutine.
 * The card model passes actions on to the review controller and turns its snapshot into debug
 * lines. Coroutines here that touch their model after waiting hold a QPointer to it, because the
 * page can be destroyed in the meantime.
 */
#include "features/settings/about_page_model.h"

#include "application/state/app_review_controller.h"
#include "application/state/settings_controller.h"
#include "core/app_constants.h"
#include "core/clock.h"
#include "data/remote/package_info.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_state.h"

#include "build_settings.h"

#include <QtCore/QDate>

namespace {
using l10n::texts;
}  // namespace

AboutPageModel::AboutPageModel(QObject *parent) : QObject(parent) {
    connect(LocalizationState::instance(), &LocalizationState::localeNameChanged, this, [this] {
        // Once a code has been set explicitly, a change of locale no longer alters languageCode().
        // The rights line reads the active texts instead, so it is announced in either case.
        if (!m_languageCode) emit languageCodeChanged();
        emit rightsLineChanged();
    });
}

AboutPageModel::~AboutPageModel() = default;

QString AboutPageModel::languageCode() const { return m_languageCode.value_or(texts().localeName()); }

void AboutPageModel::setLanguageCode(const QString &code) {
    // An unset optional equals no string, so the first call stores the code and signals even when
    // it matches the locale default. From then on the language stays fixed.
    if (m_languageCode == code) return;
    m_languageCode = code;
    emit languageCodeChanged();
}

QString AboutPageModel::icpFilingNumber() const {
    return QString::fromUtf8(build_settings::kIcpFilingNumber).trimmed();
}

QString AboutPageModel::icpOperator() const {
    const bool english = AppConstants::legalLanguageCode(languageCode()) == QLatin1String("en");
    return QString::fromUtf8(english ? build_settings::kIcpOperatorEn : build_settings::kIcpOperatorZh);
}

QString AboutPageModel::copyrightLine() const {
    return QStringLiteral("© %1 %2")
        .arg(QDate::currentDate().year())
        .arg(QString::fromUtf8(build_settings::kAboutDomain));
}

QString AboutPageModel::rightsLine() const {
    return QString::fromUtf8(texts().isChinese() ? build_settings::kAboutRightsZh : build_settings::kAboutRightsEn);
}

// Fixed keys are answered first, and the rest are looked up in the help table as paths below the
// site. For example "accountSync" gives the site base followed by "/help/account-sync/". The legal
// pages depend on languageCode(), while the website, support and help addresses are the same for
// every language.
QString AboutPageModel::linkUrl(const QString &key) const {
    const QString site = AppConstants::webSiteBase();
    const QString language = languageCode();
    if (key == QLatin1String("website")) return site + QLatin1Char('/');
    if (key == QLatin1String("contact")) return site + QStringLiteral("/support/");
    if (key == QLatin1String("terms")) return AppConstants::aboutTermsUrlFor(language);
    if (key == QLatin1String("privacy")) return AppConstants::aboutPrivacyUrlFor(language);
    if (key == QLatin1String("personalInfo")) return AppConstants::aboutPersonalInfoListUrlFor(language);
    if (key == QLatin1String("icp")) return QString::fromUtf8(build_settings::kIcpLookupUrl);
    static const QHash<QString, QString> help = {
        {QStringLiteral("todos"), QStringLiteral("/help/todos/")},
        {QStringLiteral("tobbin"), QStringLiteral("/help/tobbin/")},
        {QStringLiteral("accountSync"), QStringLiteral("/help/account-sync/")},
        {QStringLiteral("notifications"), QStringLiteral("/help/notifications/")},
        {QStringLiteral("appearance"), QStringLiteral("/help/appearance/")},
        {QStringLiteral("pinnedWidget"), QStringLiteral("/help/pinned-widget/")},
        {QStringLiteral("feedback"), QStringLiteral("/feedback/")},
    };
    const auto it = help.constFind(key);
    return it == help.cend() ? QString() : site + *it;
}

void AboutPageModel::readVersion() {
    // A QCoro task starts running when called and carries on after its Task object is dropped, so
    // the result needs no owner here.
    auto read = readVersion(std::make_shared<BuildPackageInfoSource>());
    Q_UNUSED(read);
}

// The source is taken by value so that the coroutine frame keeps it alive while the read is
// pending. Version 1.2.0 with build number 34 becomes "1.2.0 (34)".
QCoro::Task<> AboutPageModel::readVersion(std::shared_ptr<PackageInfoSource> source) {
    QPointer<AboutPageModel> self(this);
    try {
        auto work = source->read();
        const PackageInfo info = co_await work;
        if (!self) co_return;
        m_versionText = info.version + QStringLiteral(" (") + info.buildNumber + QLatin1Char(')');
    } catch (...) {
        // The failure can also arrive after the model is gone, so this path needs the same check
        // before it touches a member.
        if (!self) co_return;
        m_versionText.clear();
    }
    emit versionTextChanged();
}

AppReviewCardModel::AppReviewCardModel(QObject *parent) : QObject(parent), m_clock(Clock::system()) {}

AppReviewCardModel::~AppReviewCardModel() = default;

AppReviewController *AppReviewCardModel::reviewController() const { return m_review; }
SettingsController *AppReviewCardModel::settings() const { return m_settings; }

// The old controller's connection is dropped first, otherwise its changes would keep refreshing
// the debug lines. The support check comes last because it reads m_review.
void AppReviewCardModel::setReviewController(AppReviewController *controller) {
    if (m_review == controller) return;
    disconnect(m_connection);
    m_review = controller;
    if (controller) {
        m_connection = connect(controller, &AppReviewController::changed, this, &AppReviewCardModel::debugLinesChanged);
    }
    emit reviewControllerChanged();
    emit debugLinesChanged();
    auto check = checkSupport();
    Q_UNUSED(check);
}

void AppReviewCardModel::setSettings(SettingsController *settings) {
    m_settings = settings;
    emit debugLinesChanged();
}

void AppReviewCardModel::setClock(std::shared_ptr<Clock> clock) {
    // A null clock falls back to the system clock, so tapIcon() can use m_clock without a check.
    m_clock = clock ? std::move(clock) : Clock::system();
}

QCoro::Task<> AppReviewCardModel::checkSupport() {
    if (!m_review) co_return;
    QPointer<AppReviewCardModel> self(this);
    auto work = m_review->isPlatformSupported();
    const bool supported = co_await work;
    if (!self) co_return;
    m_supported = supported;
    // shown() needs both flags, so the card stays hidden until the first answer arrives, and
    // afterwards if that answer is no.
    m_checking = false;
    emit shownChanged();
}

QString AppReviewCardModel::tobbinName() const {
    return m_settings ? tobbinNameOf(texts(), *m_settings) : texts().tobbinDefaultName();
}

// Builds four lines from the controller's local snapshot, or none without a controller. The last
// prompt reads "-" until a version has been recorded, then the version followed by its local time
// in brackets.
QStringList AppReviewCardModel::debugLines() const {
    if (!m_review) return {};
    const AppReviewLocalSnapshot &s = m_review->snapshot();
    const auto &t = texts();
    QString last = QStringLiteral("-");
    if (s.lastPromptVersion) {
        const auto at = s.lastPromptAt();
        last = *s.lastPromptVersion + QStringLiteral(" (") +
               (at ? at->toLocal().toQDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString()) +
               QLatin1Char(')');
    }
    return {
        t.text(QStringLiteral("reviewDebugActiveDays"), {{QStringLiteral("n"), QString::number(s.activeDaysCount())}}),
        t.text(
            QStringLiteral("reviewDebugCompleted"),
            {{QStringLiteral("name"), tobbinName()}, {QStringLiteral("n"), QString::number(s.tobbinCompletedCount)}}),
        t.text(QStringLiteral("reviewDebugRated"),
               {{QStringLiteral("value"), s.hasRated ? QStringLiteral("true") : QStringLiteral("false")}}),
        t.text(QStringLiteral("reviewDebugLastPrompt"), {{QStringLiteral("value"), last}}),
    };
}

// The gap is measured from the previous tap, not from the first. Taps at 0, 1.5, 3, 4.5 and 6
// seconds therefore reach five, although they span six seconds. A gap of exactly 2 s still counts
// as quick; a longer one makes the current tap the first of a new run.
bool AppReviewCardModel::tapIcon() {
    const std::int64_t now = m_clock->nowUtc().microsSinceEpoch();
    if (!m_lastTapMicros || now - *m_lastTapMicros > kQuickTapMicros) {
        m_quickTaps = 1;
    } else {
        ++m_quickTaps;
    }
    m_lastTapMicros = now;
    if (m_quickTaps < 5) return false;
    // Starting again from zero means another five taps are needed before the next request.
    m_quickTaps = 0;
    emit debugRequested();
    return true;
}

void AppReviewCardModel::openStore() {
    if (m_review) m_review->requestManualStoreReview();
}

void AppReviewCardModel::resetReviewData() {
    if (m_review) m_review->resetForTesting();
}

void AppReviewCardModel::forcePrompt() {
    if (!m_review) return;
    // The lambda takes its values as parameters because those are copied into the coroutine frame.
    // Captures would live in the temporary lambda object, which is gone once the first suspension
    // returns to the caller.
    [](QPointer<AppReviewCardModel> self, AppReviewController *review) -> QCoro::Task<> {
        auto work = review->forcePromptForTesting();
        co_await work;
        if (self) emit self->closeDebugRequested();
    }(this, m_review);
}

void AppReviewCardModel::simulateTobbinTask() {
    if (m_review) m_review->onTobbinTaskCompleted();
}
