/*
 * Runs one browser sign-in at a time and matches the returning link to it by state. authenticate()
 * creates a state, opens the login page and suspends on a Wait, which completeDesktopCallback(), a
 * newer sign-in, the timer or the destructor settles. The expected state serves the running wait,
 * while the pending state outlives a timeout or restart. A late callback that matches the pending
 * state is kept, and the next authenticate() returns its code without opening the browser.
 */
#include "data/sync/wechat_sign_in_service.h"

#include "core/log_categories.h"
#include "core/url_launcher.h"
#include "data/local/preference_store.h"

#include <QtCore/QPointer>
#include <QtCore/QRandomGenerator>
#include <QtCore/QTimer>
#include <QtCore/QUrlQuery>
#include <QCoro/QCoroSignal>
#include <array>

// One sign-in's wait: settled once, by a callback, a failure or the timer.
class WeChatSignInService::Wait : public QObject {
    Q_OBJECT
public:
    // The timer starts here, so the time spent opening the browser counts towards the timeout.
    explicit Wait(std::chrono::milliseconds timeout) {
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this,
                [this] { fail(std::make_exception_ptr(WeChatSignInCanceledException())); });
        m_timer.start(timeout);
    }

    bool isDone() const { return m_done; }

    void fulfil(const WeChatOAuthCallback &callback) {
        // The first outcome stands; a timeout or a second callback after it changes nothing.
        if (m_done) return;
        m_callback = callback;
        settle();
    }
    void fail(std::exception_ptr error) {
        if (m_done) return;
        m_error = std::move(error);
        settle();
    }

    // The self argument lives in the coroutine frame and keeps the Wait alive after the service
    // has dropped it from its slot.
    QCoro::Task<WeChatOAuthCallback> result(std::shared_ptr<Wait> self) {
        // A wait settled before this point has already sent its signal, so awaiting it then would
        // never resume.
        if (!self->m_done) co_await qCoro(self.get(), &Wait::settled);
        if (self->m_error) std::rethrow_exception(self->m_error);
        co_return WeChatOAuthCallback(*self->m_callback);
    }

signals:
    void settled();

private:
    void settle() {
        // Set before the signal, so a coroutine resumed by it sees the final state.
        m_done = true;
        m_timer.stop();
        emit settled();
    }

    QTimer m_timer;
    bool m_done = false;
    std::optional<WeChatOAuthCallback> m_callback;
    std::exception_ptr m_error;
};

const QString &WeChatSignInService::pendingStateKey() {
    static const QString key = QStringLiteral("wechat.signIn.pendingState.v1");
    return key;
}

WeChatSignInService::WeChatSignInService(WeChatAuthConfig config, QObject *parent)
    : QObject(parent), m_config(std::move(config)) {}

WeChatSignInService::~WeChatSignInService() {
    // Ends the suspended authenticate() with a cancellation. The stored state stays, so a later
    // run can still match the callback.
    if (m_wait) m_wait->fail(std::make_exception_ptr(WeChatSignInCanceledException()));
}

bool WeChatSignInService::isWaiting() const { return m_wait && !m_wait->isDone(); }

void WeChatSignInService::setPreferenceStore(std::shared_ptr<PreferenceStore> store) {
    m_store = std::move(store);
    // A state already in memory belongs to a sign-in started in this run and takes precedence over
    // the stored one.
    if (m_store && !m_pendingState) {
        if (auto stored = m_store->getString(pendingStateKey()); stored && !stored->isEmpty()) m_pendingState = stored;
    }
}

void WeChatSignInService::rememberPendingState(const std::optional<QString> &state) {
    m_pendingState = state;
    if (!m_store) return;
    if (state) {
        m_store->setString(pendingStateKey(), *state);
    } else {
        m_store->remove(pendingStateKey());
    }
}

QString WeChatSignInService::oauthNonce() {
    std::array<quint32, 4> words;
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    // Four 32-bit words make 16 bytes, which encode to 22 characters once the two padding signs
    // are dropped. The URL alphabet avoids "+" and "/".
    const QByteArray bytes(reinterpret_cast<const char *>(words.data()), 16);
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

bool WeChatSignInService::openInBrowser(const QUrl &url) {
    // A missing launcher and a launcher that throws both count as a browser that did not open, so
    // the caller has one failure to handle.
    const auto launcher = m_launcher ? m_launcher : ExternalLinks::launcher();
    try {
        return launcher && launcher->openExternal(url);
    } catch (...) {
        return false;
    }
}

QCoro::Task<WeChatSignInResult> WeChatSignInService::authenticate() {
    if (!m_config.isWebConfigured()) throw AppError(AppErrorCode::authWechatUnavailable);
    if (auto kept = takePendingCallback()) co_return WeChatSignInResult{kept->code};

    const QString state = WeChatOAuth::stateFor(oauthNonce());
    m_expectedState = state;
    rememberPendingState(state);
    const QUrl link = WeChatOAuth(m_config).authorizeUri(state);

    // The slot takes the new wait before the old one is failed, so the old one's clean-up leaves
    // the new state alone.
    auto wait = std::make_shared<Wait>(m_timeout);
    const std::shared_ptr<Wait> previous = std::exchange(m_wait, wait);
    if (previous) previous->fail(std::make_exception_ptr(WeChatSignInCanceledException()));

    if (!openInBrowser(link)) {
        // Clears the state only while this sign-in still holds the slot; one that replaced it owns
        // the state now.
        if (m_wait == wait) {
            m_wait.reset();
            m_expectedState.reset();
            rememberPendingState(std::nullopt);
        }
        throw AppError(AppErrorCode::authWechatFailed);
    }

    // The service may be destroyed while this coroutine is suspended, so members are touched
    // afterwards only if this pointer is still set.
    QPointer<WeChatSignInService> self(this);
    std::exception_ptr failure;
    std::optional<WeChatOAuthCallback> callback;
    try {
        callback = co_await wait->result(wait);
    } catch (...) {
        failure = std::current_exception();
    }
    if (self && m_wait == wait) {
        m_wait.reset();
        m_expectedState.reset();
        // A timed-out sign-in stays pending: its callback may still come and be kept.
        if (!failure) rememberPendingState(std::nullopt);
    }
    if (failure) std::rethrow_exception(failure);
    co_return WeChatSignInResult{callback->code};
}

bool WeChatSignInService::completeDesktopCallback(const QUrl &link) {
    const auto callback = WeChatOAuth::parse(link);
    if (!callback) return false;
    // A link with a plain "code" may belong to another kind of sign-in, so it is left to other
    // handlers unless its address names WeChat.
    if (!WeChatOAuth::isDesktopCallback(link) && !QUrlQuery(link).hasQueryItem(QStringLiteral("wechat_code"))) {
        return false;
    }
    if (!isWaiting()) {
        // The empty check comes first because a link without a state must not match. With no
        // pending state the comparison fails as well.
        if (callback->state.isEmpty() || callback->state != m_pendingState) {
            qCDebug(lcSignIn, "WeChat callback ignored: no sign-in of this device waits for its state");
            return true;
        }
        m_keptCallback = callback;
        return true;
    }
    // A mismatch leaves the wait running, so the right callback can still complete it.
    if (callback->state != m_expectedState) {
        qCDebug(lcSignIn, "WeChat callback ignored: its state is not the one the waiting sign-in expects");
        return true;
    }
    m_wait->fulfil(*callback);
    return true;
}

std::optional<WeChatOAuthCallback> WeChatSignInService::takePendingCallback() {
    auto kept = std::exchange(m_keptCallback, std::nullopt);
    // Taking the callback uses up its state, so the same link opened again is ignored.
    if (kept) rememberPendingState(std::nullopt);
    return kept;
}

std::shared_ptr<WeChatSignInService> sharedWeChatSignInService() {
    // Created on first use with the default configuration and no preference store; until one is
    // attached, the pending state lasts only for this run.
    static const std::shared_ptr<WeChatSignInService> service = std::make_shared<WeChatSignInService>();
    return service;
}

#include "wechat_sign_in_service.moc"
