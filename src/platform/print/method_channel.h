#pragma once

#include <QtCore/QHash>
#include <QtCore/QString>
#include <QtCore/QVariant>
#include <QtCore/QVariantMap>
#include <QCoro/QCoroTask>
#include <exception>
#include <memory>
#include <optional>
#include <string>

// A failure answered by the platform side of a channel: a code and, sometimes, a message.
class PlatformException : public std::exception {
public:
    explicit PlatformException(QString code, std::optional<QString> message = std::nullopt)
        : m_code(std::move(code)),
          m_message(std::move(message)),
          m_text(("PlatformException(" + m_code + ", " + m_message.value_or(QString()) + ")").toStdString()) {}
    const QString &code() const { return m_code; }
    const std::optional<QString> &message() const { return m_message; }
    const char *what() const noexcept override { return m_text.c_str(); }

private:
    QString m_code;
    std::optional<QString> m_message;
    std::string m_text;
};

// Nobody answers the channel on this platform.
class MissingPluginException : public std::exception {
public:
    explicit MissingPluginException(const QString &channel, const QString &method)
        : m_text(("No implementation found for method " + method + " on channel " + channel).toStdString()) {}
    const char *what() const noexcept override { return m_text.c_str(); }

private:
    std::string m_text;
};

// The platform side of a named channel.
class MethodChannelHandler {
public:
    virtual ~MethodChannelHandler() = default;
    // Throws PlatformException for failures it answers, MissingPluginException for a method it
    // does not know.
    virtual QCoro::Task<QVariant> handle(QString method, QVariantMap arguments) = 0;
};

// A named channel to the platform. Handlers are registered per process, by channel name.
class MethodChannel {
public:
    explicit MethodChannel(QString name) : m_name(std::move(name)) {}
    const QString &name() const { return m_name; }

    QCoro::Task<QVariant> invokeMethod(QString method, QVariantMap arguments) const;

    // A null handler leaves the channel unanswered.
    static void setHandler(const QString &channel, std::shared_ptr<MethodChannelHandler> handler);
    // Installs the handler unless one was set before (also a null one).
    static void setDefaultHandler(const QString &channel, std::shared_ptr<MethodChannelHandler> handler);
    static void resetHandler(const QString &channel);

private:
    QString m_name;
};
