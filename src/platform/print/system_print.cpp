#include "platform/print/system_print.h"

#include "platform/print/desktop_print_handler.h"
#include "platform/print/method_channel.h"

#include <QtPrintSupport/QPrintDialog>
#include <QtPrintSupport/QPrinter>
#include <QtWidgets/QApplication>

namespace {
QVariantMap printArguments(const QString &html, const QString &jobName) {
    return QVariantMap{{QStringLiteral("html"), html}, {QStringLiteral("jobName"), jobName}};
}
}  // namespace

QCoro::Task<> SystemPrint::printHtml(QString html, QString jobName) {
    MethodChannel::setDefaultHandler(kChannelName,
                                     std::make_shared<DesktopPrintHandler>(std::make_shared<QtPrintDialog>()));
    const MethodChannel channel(kChannelName);
    try {
        co_await channel.invokeMethod(QStringLiteral("printHtml"), printArguments(html, jobName));
    } catch (const MissingPluginException &) {
        throw SystemPrintException(kUnsupportedMessage);
    } catch (const PlatformException &e) {
        if (e.code() == QLatin1String("UNSUPPORTED")) throw SystemPrintException(kUnsupportedMessage);
        const QString message = e.message().value_or(QString());
        throw SystemPrintException(message.isEmpty() ? kFailedMessage : message);
    }
}

bool QtPrintDialog::exec(QPrinter &printer, const QString &jobName) {
    QPrintDialog dialog(&printer, QApplication::activeWindow());
    dialog.setWindowTitle(jobName);
    return dialog.exec() == QDialog::Accepted;
}
