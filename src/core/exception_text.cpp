/*
 * Rethrows a stored exception so that the catch clauses can choose its text by type.
 */
#include "core/exception_text.h"

#include "core/app_error.h"

QString exceptionText(const std::exception_ptr &error) {
    // Rethrowing a null pointer is undefined behaviour.
    if (!error) return {};
    try {
        std::rethrow_exception(error);
    } catch (const QuillmereException &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}
