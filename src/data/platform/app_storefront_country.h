#pragma once

#include <QtCore/QString>
#include <QCoro/QCoroTask>
#include <optional>

// The country of the app-store account the application came from. The desktop build is not
// installed from a store, so there is none.
class AppStorefrontCountry {
public:
    virtual ~AppStorefrontCountry() = default;
    virtual QCoro::Task<std::optional<QString>> readCode() const;
};
