/*
 * Drives SystemPrint::printHtml through the shared print channel and checks what reaches the
 * handler and what comes back to the caller. The first tests install a scripted handler, to see
 * the method name and arguments sent and how each kind of exception is turned into a message. The
 * later ones install the real DesktopPrintHandler with a fake dialog that redirects the printer to
 * a file, then look for that file on disk or read it with the Poppler tools. A handler has to be
 * set before printHtml runs, and the fixture resets the channel after each test because the
 * registration is static.
 */
#include "core/app_error.h"
#include "platform/print/desktop_print_handler.h"
#include "platform/print/method_channel.h"
#include "platform/print/system_print.h"
#include "support/test_support.h"

#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtPrintSupport/QPrinter>

namespace {

// Answers the channel as a platform side would, recording what it was asked.
class ScriptedHandler final : public MethodChannelHandler {
public:
    // The answer must hold a callable: calling an empty std::function throws
    // std::bad_function_call.
    explicit ScriptedHandler(std::function<void()> answer) : m_answer(std::move(answer)) {}
    // The call is recorded before the answer runs, so it stays in the list even when the answer
    // throws. As this is a coroutine, the exception is stored in the task and rethrown where the
    // task is awaited.
    QCoro::Task<QVariant> handle(QString method, QVariantMap arguments) override {
        calls.append({method, arguments});
        m_answer();
        co_return QVariant();
    }
    QList<std::pair<QString, QVariantMap>> calls;

private:
    std::function<void()> m_answer;
};

// Stands for the user who picks "print to file" in the dialog.
class PdfFileDialog final : public PrintDialog {
public:
    PdfFileDialog(QString path, bool accept) : m_path(std::move(path)), m_accept(accept) {}
    // The printer is redirected even when the dialog is about to report a cancel, so a missing
    // file then comes from the returned false and not from a missing path.
    bool exec(QPrinter &printer, const QString &jobName) override {
        shownFor = jobName;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(m_path);
        return m_accept;
    }
    QString shownFor;

private:
    QString m_path;
    bool m_accept;
};

// Returns an empty string if the tool cannot start or runs past 10 seconds, which makes the
// callers' contains() checks fail.
QString runPoppler(const QString &tool, const QStringList &args) {
    QProcess process;
    process.start(tool, args);
    if (!process.waitForFinished(10000)) return QString();
    // CJK fonts map some glyphs back to compatibility code points (radicals): compare in NFKC.
    return QString::fromUtf8(process.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
}

class SystemPrintTest : public ::testing::Test {
protected:
    // Runs even after a failed ASSERT, so one test's handler cannot answer the next test's call.
    void TearDown() override { MethodChannel::resetHandler(SystemPrint::kChannelName); }
};

}  // namespace

TEST_F(SystemPrintTest, SendsTheDocumentAndJobNameOnThePrintChannel) {
    auto handler = std::make_shared<ScriptedHandler>([] {});
    MethodChannel::setHandler(SystemPrint::kChannelName, handler);
    runTask(SystemPrint::printHtml(QStringLiteral("<p>x</p>"), QStringLiteral("Groceries")));
    // Fatal on purpose: indexing calls[0] in an empty list would crash the test program.
    ASSERT_EQ(handler->calls.size(), 1);
    EXPECT_EQ(handler->calls[0].first, QStringLiteral("printHtml"));
    EXPECT_EQ(handler->calls[0].second, (QVariantMap{{QStringLiteral("html"), QStringLiteral("<p>x</p>")},
                                                     {QStringLiteral("jobName"), QStringLiteral("Groceries")}}));
}

TEST_F(SystemPrintTest, MapsPlatformFailuresToUserTexts) {
    struct Case {
        const char *name;
        std::function<void()> answer;  // empty: no handler on this platform
        QString expected;
    } cases[] = {
        {"no handler", {}, QStringLiteral("当前平台暂不支持发送到打印机。")},
        {"unsupported", [] { throw PlatformException(QStringLiteral("UNSUPPORTED"), QStringLiteral("No printers")); },
         QStringLiteral("当前平台暂不支持发送到打印机。")},
        {"method unknown", [] { throw MissingPluginException(SystemPrint::kChannelName, QStringLiteral("printHtml")); },
         QStringLiteral("当前平台暂不支持发送到打印机。")},
        {"own message", [] { throw PlatformException(QStringLiteral("PRINT_FAILED"), QStringLiteral("Paper jam")); },
         QStringLiteral("Paper jam")},
        {"no message", [] { throw PlatformException(QStringLiteral("PRINT_FAILED")); },
         QStringLiteral("无法打开系统打印。")},
        {"empty message", [] { throw PlatformException(QStringLiteral("PRINT_FAILED"), QString()); },
         QStringLiteral("无法打开系统打印。")},
    };
    // The "no handler" row has an empty function, which tests false, so nullptr is registered; the
    // other rows get a handler that throws.
    for (const auto &c : cases) {
        MethodChannel::setHandler(SystemPrint::kChannelName,
                                  c.answer ? std::make_shared<ScriptedHandler>(c.answer) : nullptr);
        // A try block instead of EXPECT_THROW, because the message is compared too. ADD_FAILURE is
        // not fatal, so the remaining rows still run.
        try {
            runTask(SystemPrint::printHtml(QStringLiteral("<p/>"), QStringLiteral("job")));
            ADD_FAILURE() << c.name << ": no failure";
        } catch (const SystemPrintException &e) {
            // PRINT_FAILED with "Paper jam" shows that text, while a missing or empty message
            // gives the general one. UNSUPPORTED drops its own "No printers" for the fixed text.
            EXPECT_EQ(e.message(), c.expected) << c.name;
        }
    }

    // Anything else passes unchanged.
    MethodChannel::setHandler(SystemPrint::kChannelName,
                              std::make_shared<ScriptedHandler>([] { throw StateError(QStringLiteral("broken")); }));
    EXPECT_THROW(runTask(SystemPrint::printHtml(QStringLiteral("<p/>"), QStringLiteral("job"))), StateError);
}

TEST_F(SystemPrintTest, PrintsTheListToAPdfFile) {
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("list.pdf"));
    // Kept in a local so shownFor can be read after the handler has used the dialog.
    auto dialog = std::make_shared<PdfFileDialog>(pdf, true);
    MethodChannel::setHandler(SystemPrint::kChannelName, std::make_shared<DesktopPrintHandler>(dialog));

    const QString html = QStringLiteral(
        "<html><head><meta charset=\"utf-8\"><title>Groceries</title></head><body>"
        "<h1>Groceries</h1><ul><li>Oat milk</li><li>买牛奶</li></ul></body></html>");
    runTask(SystemPrint::printHtml(html, QStringLiteral("Groceries")));

    EXPECT_EQ(dialog->shownFor, QStringLiteral("Groceries"));
    ASSERT_TRUE(QFile::exists(pdf));
    // The final "-" sends the text to standard output, where runPoppler reads it as UTF-8.
    const QString text = runPoppler(QStringLiteral("pdftotext"),
                                    {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    EXPECT_TRUE(text.contains(QStringLiteral("Groceries"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Oat milk"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("买牛奶"))) << text.toStdString();
    // pdfinfo prints the document's metadata, not its page text, so this checks the PDF title
    // separately from the heading.
    EXPECT_TRUE(runPoppler(QStringLiteral("pdfinfo"), {pdf}).contains(QStringLiteral("Groceries")));
}

TEST_F(SystemPrintTest, ACancelledDialogPrintsNothing) {
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("list.pdf"));
    MethodChannel::setHandler(SystemPrint::kChannelName,
                              std::make_shared<DesktopPrintHandler>(std::make_shared<PdfFileDialog>(pdf, false)));
    // A cancel is not an error: an exception here would fail the test.
    runTask(SystemPrint::printHtml(QStringLiteral("<p>x</p>"), QStringLiteral("job")));
    EXPECT_FALSE(QFile::exists(pdf));
}

TEST_F(SystemPrintTest, AnUnwritablePrintFileIsAPrintFailure) {
    // The dialog accepts, so printing does start and fails only because the target folder does not
    // exist.
    MethodChannel::setHandler(SystemPrint::kChannelName,
                              std::make_shared<DesktopPrintHandler>(std::make_shared<PdfFileDialog>(
                                  QStringLiteral("/nonexistent-folder/for/sure/list.pdf"), true)));
    MessageCatcher quiet;  // QPainter reports the failed begin() as a warning
    try {
        runTask(SystemPrint::printHtml(QStringLiteral("<p>x</p>"), QStringLiteral("job")));
        ADD_FAILURE() << "no failure";
    } catch (const SystemPrintException &e) {
        // The same general text as for a platform failure without a message.
        EXPECT_EQ(e.message(), QStringLiteral("无法打开系统打印。"));
    }
}
