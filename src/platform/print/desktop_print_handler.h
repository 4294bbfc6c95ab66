#pragma once

#include "platform/print/method_channel.h"

#include <memory>

class PrintDialog;

// The desktop side of the print channel: "printHtml" lays the HTML out as a rich-text document
// and prints it on the printer the user picks in the print dialog.
class DesktopPrintHandler final : public MethodChannelHandler {
public:
    explicit DesktopPrintHandler(std::shared_ptr<PrintDialog> dialog);
    QCoro::Task<QVariant> handle(QString method, QVariantMap arguments) override;

private:
    std::shared_ptr<PrintDialog> m_dialog;
};
