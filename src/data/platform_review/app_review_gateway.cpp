/*
 * Forwards review requests to a store facility and turns its failures into debug log lines. The
 * desktop facility reports itself unavailable and throws from its other two calls; the gateway
 * catches those errors, so a caller that skips isAvailable just sees the call complete.
 */
#include "data/platform_review/app_review_gateway.h"

#include "core/app_error.h"
#include "core/log_categories.h"

namespace {
void debugLine(const QString &prefix, const std::exception &e) {
    qCDebug(lcPlatform).noquote() << prefix + QString::fromUtf8(e.what());
}
}  // namespace

QCoro::Task<bool> DesktopStoreReviewFacility::isAvailable() { co_return false; }

QCoro::Task<> DesktopStoreReviewFacility::requestReview() {
    throw StateError(QStringLiteral("no app store review on the desktop"));
    // Never reached, but its presence makes the function a coroutine, so the error travels in the
    // task and surfaces at the co_await inside the gateway's try.
    co_return;
}

QCoro::Task<> DesktopStoreReviewFacility::openStoreListing() {
    throw StateError(QStringLiteral("no app store listing on the desktop"));
    co_return;
}

InAppReviewGateway::InAppReviewGateway(std::shared_ptr<StoreReviewFacility> facility)
    : m_facility(std::move(facility)) {}

QCoro::Task<bool> InAppReviewGateway::isAvailable() { co_return co_await m_facility->isAvailable(); }

QCoro::Task<> InAppReviewGateway::requestReview() {
    try {
        co_await m_facility->requestReview();
    } catch (const std::exception &e) {
        debugLine(QStringLiteral("AppReviewGateway.requestReview failed: "), e);
    }
}

QCoro::Task<> InAppReviewGateway::openStoreListing() {
    try {
        co_await m_facility->openStoreListing();
    } catch (const std::exception &e) {
        debugLine(QStringLiteral("AppReviewGateway.openStoreListing failed: "), e);
    }
}
