/*
 * Sends HTML through the print channel and turns the channel's exceptions into one exception type
 * with text for the user. The desktop handler is the channel's default, and it gets its printer
 * settings from the Qt dialog at the end.
 */
#include "platform/print/system_print.h"

#include "platform/print/desktop_print_handler.h"
#include "platform/print/method_channel.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_state.h"

#include <QtPrintSupport/QPrintDialog>
#include <QtPrintSupport/QPrinter>
#include <QtWidgets/QApplication>

namespace {
QVariantMap printArguments(const QString &html, const QString &jobName) {
    return QVariantMap{{QStringLiteral("html"), html}, {QStringLiteral("jobName"), jobName}};
}

// The user reads these in a message of the window: in the UI language.
QString printUnsupportedMessage() {
    return l10n::texts().pick(SystemPrint::kUnsupportedMessage,
                              QStringLiteral("Sending to a printer is not supported on this platform."));
}
QString printFailedMessage() {
    return l10n::texts().pick(SystemPrint::kFailedMessage, QStringLiteral("The system's printing could not be opened."));
}
}  // namespace

QCoro::Task<> SystemPrint::printHtml(QString html, QString jobName) {
    // Runs on each call, but once the channel has an entry the new handler is simply dropped.
    MethodChannel::setDefaultHandler(kChannelName,
                                     std::make_shared<DesktopPrintHandler>(std::make_shared<QtPrintDialog>()));
    const MethodChannel channel(kChannelName);
    try {
        // Awaited inside the try because a failure in the handler's coroutine surfaces at this
        // co_await.
        co_await channel.invokeMethod(QStringLiteral("printHtml"), printArguments(html, jobName));
    } catch (const MissingPluginException &) {
        throw SystemPrintException(printUnsupportedMessage());
    } catch (const PlatformException &e) {
        if (e.code() == QLatin1String("UNSUPPORTED")) throw SystemPrintException(printUnsupportedMessage());
        // PRINT_FAILED comes without a message and gets the general text; INVALID_ARGUMENTS brings
        // its own, which is shown as it is.
        const QString message = e.message().value_or(QString());
        throw SystemPrintException(message.isEmpty() ? printFailedMessage() : message);
    }
}

bool QtPrintDialog::exec(QPrinter &printer, const QString &jobName) {
    // The dialog works on the caller's printer, so accepted settings are in place when exec()
    // returns.
    QPrintDialog dialog(&printer, QApplication::activeWindow());
    dialog.setWindowTitle(jobName);
    return dialog.exec() == QDialog::Accepted;
}
