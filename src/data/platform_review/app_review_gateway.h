#pragma once

#include <QCoro/QCoroTask>
#include <memory>

// The app store's review facility of the platform.
class StoreReviewFacility {
public:
    virtual ~StoreReviewFacility() = default;
    virtual QCoro::Task<bool> isAvailable() = 0;
    virtual QCoro::Task<> requestReview() = 0;
    virtual QCoro::Task<> openStoreListing() = 0;
};

// A desktop install comes from no app store: no prompt, no listing.
class DesktopStoreReviewFacility final : public StoreReviewFacility {
public:
    QCoro::Task<bool> isAvailable() override;
    QCoro::Task<> requestReview() override;
    QCoro::Task<> openStoreListing() override;
};

// Asks the store for its in-app review prompt or opens the store listing.
class AppReviewGateway {
public:
    virtual ~AppReviewGateway() = default;
    virtual QCoro::Task<bool> isAvailable() = 0;
    // Failures are logged, never raised.
    virtual QCoro::Task<> requestReview() = 0;
    virtual QCoro::Task<> openStoreListing() = 0;
};

class InAppReviewGateway final : public AppReviewGateway {
public:
    explicit InAppReviewGateway(
        std::shared_ptr<StoreReviewFacility> facility = std::make_shared<DesktopStoreReviewFacility>());

    QCoro::Task<bool> isAvailable() override;
    QCoro::Task<> requestReview() override;
    QCoro::Task<> openStoreListing() override;

private:
    std::shared_ptr<StoreReviewFacility> m_facility;
};
