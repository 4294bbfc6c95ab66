#pragma once

#include <QtCore/QString>
#include <exception>

// What the sign-in and account screens show for a failure: the localised text of an AppError, else
// the error's own message (a StateError's words, another error's text form).
QString authErrorText(const std::exception_ptr &error);
