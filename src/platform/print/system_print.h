#pragma once

#include <QtCore/QString>
#include <QCoro/QCoroTask>
#include <exception>
#include <string>

class QPrinter;

// A print failure with the text the list screens show in a snack bar.
class SystemPrintException : public std::exception {
public:
    explicit SystemPrintException(QString message) : m_message(std::move(message)), m_utf8(m_message.toStdString()) {}
    const QString &message() const { return m_message; }
    const char *what() const noexcept override { return m_utf8.c_str(); }

private:
    QString m_message;
    std::string m_utf8;
};

// Sends a printable HTML document to the system's printing.
class SystemPrint {
public:
    static inline const QString kChannelName = QStringLiteral("com.brackwin.quillmere/system_print");
    static inline const QString kUnsupportedMessage = QStringLiteral("当前平台暂不支持发送到打印机。");
    static inline const QString kFailedMessage = QStringLiteral("无法打开系统打印。");

    // Completes once the document has been handed to the system (or the user closed the dialog).
    // Throws SystemPrintException for the platform's failures; anything else passes unchanged.
    static QCoro::Task<> printHtml(QString html, QString jobName);
};

// Lets the user choose a printer and its settings for a job; false when the user cancels.
class PrintDialog {
public:
    virtual ~PrintDialog() = default;
    virtual bool exec(QPrinter &printer, const QString &jobName) = 0;
};

// The system's print dialog.
class QtPrintDialog final : public PrintDialog {
public:
    bool exec(QPrinter &printer, const QString &jobName) override;
};
