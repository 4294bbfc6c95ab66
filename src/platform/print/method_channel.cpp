/*
 * Routes each method call to the handler stored under the channel's name in one process-wide
 * table.
 */
#include "platform/print/method_channel.h"

namespace {
// Built on first use, so a handler can be registered even during static initialisation.
QHash<QString, std::shared_ptr<MethodChannelHandler>> &registry() {
    static QHash<QString, std::shared_ptr<MethodChannelHandler>> handlers;
    return handlers;
}
}  // namespace

QCoro::Task<QVariant> MethodChannel::invokeMethod(QString method, QVariantMap arguments) const {
    // Holds its own reference, so the handler outlives a suspended call even when the channel is
    // reset meanwhile. An absent entry and a stored null look the same here.
    const std::shared_ptr<MethodChannelHandler> handler = registry().value(m_name);
    if (!handler) throw MissingPluginException(m_name, method);
    co_return co_await handler->handle(std::move(method), std::move(arguments));
}

void MethodChannel::setHandler(const QString &channel, std::shared_ptr<MethodChannelHandler> handler) {
    registry().insert(channel, std::move(handler));
}

void MethodChannel::setDefaultHandler(const QString &channel, std::shared_ptr<MethodChannelHandler> handler) {
    if (!registry().contains(channel)) registry().insert(channel, std::move(handler));
}

void MethodChannel::resetHandler(const QString &channel) { registry().remove(channel); }
