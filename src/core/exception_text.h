#pragma once

#include <QtCore/QString>
#include <exception>

// The text of a failure: a QuillmereException's message, else what() of any other exception,
// else "unknown error"; empty for no failure.
QString exceptionText(const std::exception_ptr &error);
