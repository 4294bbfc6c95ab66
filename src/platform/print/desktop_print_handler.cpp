/*
 * Answers the print channel's single method: it checks the arguments, lets a dialog set up a
 * high-resolution printer and prints the HTML on it. Failures leave as exceptions with a code. A
 * cancelled dialog and a finished job both answer an invalid QVariant, so the caller cannot tell
 * them apart.
 */
#include "platform/print/desktop_print_handler.h"

#include "platform/print/system_print.h"

#include <QtGui/QTextDocument>
#include <QtPrintSupport/QPrinter>

DesktopPrintHandler::DesktopPrintHandler(std::shared_ptr<PrintDialog> dialog) : m_dialog(std::move(dialog)) {}

QCoro::Task<QVariant> DesktopPrintHandler::handle(QString method, QVariantMap arguments) {
    if (method != QLatin1String("printHtml")) throw MissingPluginException(SystemPrint::kChannelName, method);
    const QVariant html = arguments.value(QStringLiteral("html"));
    const QVariant jobName = arguments.value(QStringLiteral("jobName"));
    // The types must match exactly, with no conversion. A missing key gives an invalid QVariant
    // and fails here too; an empty string passes.
    if (html.typeId() != QMetaType::QString || jobName.typeId() != QMetaType::QString) {
        throw PlatformException(QStringLiteral("INVALID_ARGUMENTS"),
                                QStringLiteral("printHtml needs the texts html and jobName."));
    }

    QPrinter printer(QPrinter::HighResolution);
    if (!printer.isValid()) throw PlatformException(QStringLiteral("UNSUPPORTED"));
    printer.setDocName(jobName.toString());
    printer.setCreator(QStringLiteral("Quillmere"));
    if (!m_dialog->exec(printer, jobName.toString())) co_return QVariant();  // the user closed the dialog

    QTextDocument document;
    document.setHtml(html.toString());
    document.print(&printer);
    // QTextDocument::print() returns nothing, so a failure is read from the printer's state.
    if (printer.printerState() == QPrinter::Error) throw PlatformException(QStringLiteral("PRINT_FAILED"));
    co_return QVariant();
}
