#pragma once

#include <QtCore/QHash>
#include <QtCore/QLocale>
#include <QtCore/QString>

namespace l10n {
struct GreetingTexts;
}

// The texts of the active language. Screens carry most of their texts in the tables of
// texts_zh.cpp / texts_en.cpp and look them up by key; the members below are the texts that
// are also needed outside a view (notifications, the pinned-list widget, dispatch messages).
class AppLocalizations {
public:
    // Loads synchronously: "zh" (any script or region) gives the Chinese texts, "en" the English;
    // any other language throws ArgumentError naming the locale.
    static const AppLocalizations &load(const QLocale &locale);
    static bool isSupported(const QLocale &locale);
    static const AppLocalizations &chinese();
    static const AppLocalizations &english();
    // What texts made outside a view use: English for "en", Chinese for anything else.
    static const AppLocalizations &forLanguageCode(const QString &code);

    QString localeName() const { return m_chinese ? QStringLiteral("zh") : QStringLiteral("en"); }
    bool isChinese() const { return m_chinese; }
    // The form of a text a screen carries in both languages.
    QString pick(const QString &zh, const QString &en) const { return m_chinese ? zh : en; }

    bool contains(const QString &key) const;
    // The text under `key`, its {placeholders} filled from `args`. An unknown key gives the key.
    QString text(const QString &key, const QHash<QString, QString> &args = {}) const;
    const l10n::GreetingTexts &greetingTexts() const;

    QString aboutAppName() const { return text(QStringLiteral("aboutAppName")); }
    QString tobbinDefaultName() const { return text(QStringLiteral("tobbinDefaultName")); }
    QString homeTodayList() const { return text(QStringLiteral("homeTodayList")); }
    QString homeImportantList() const { return text(QStringLiteral("homeImportantList")); }
    QString homeTobbinList(const QString &name) const { return withName(QStringLiteral("homeTobbinList"), name); }
    QString pinnedWidgetEmptyHint() const { return text(QStringLiteral("pinnedWidgetEmptyHint")); }
    QString pinnedWidgetOpenLabel() const { return text(QStringLiteral("pinnedWidgetOpenLabel")); }
    QString pinnedWidgetEmptyTodos() const { return text(QStringLiteral("pinnedWidgetEmptyTodos")); }
    QString reminderChannelName() const { return text(QStringLiteral("reminderChannelName")); }
    QString reminderChannelDescription() const { return text(QStringLiteral("reminderChannelDescription")); }
    QString reminderNotificationTitle() const { return text(QStringLiteral("reminderNotificationTitle")); }
    QString reminderTicker() const { return text(QStringLiteral("reminderTicker")); }
    QString reminderLinuxDefaultAction() const { return text(QStringLiteral("reminderLinuxDefaultAction")); }
    QString tobbinResultChannelName(const QString &name) const {
        return withName(QStringLiteral("tobbinResultChannelName"), name);
    }
    QString tobbinResultChannelDescription(const QString &name) const {
        return withName(QStringLiteral("tobbinResultChannelDescription"), name);
    }
    QString tobbinResultNotificationDoneTitle(const QString &name) const {
        return withName(QStringLiteral("tobbinResultNotificationDoneTitle"), name);
    }
    QString tobbinResultNotificationDoneBody(const QString &title) const {
        return withTitle(QStringLiteral("tobbinResultNotificationDoneBody"), title);
    }
    QString tobbinResultNotificationFailedTitle(const QString &name) const {
        return withName(QStringLiteral("tobbinResultNotificationFailedTitle"), name);
    }
    QString tobbinResultNotificationFailedBody(const QString &title) const {
        return withTitle(QStringLiteral("tobbinResultNotificationFailedBody"), title);
    }
    QString todoCompletedTip(const QString &title) const {
        return withTitle(QStringLiteral("todoCompletedTip"), title);
    }
    QString errorTobbinQueueNeedSignIn(const QString &name) const {
        return withName(QStringLiteral("errorTobbinQueueNeedSignIn"), name);
    }
    QString errorTobbinQueueNeedHandOff(const QString &name) const {
        return withName(QStringLiteral("errorTobbinQueueNeedHandOff"), name);
    }

private:
    explicit AppLocalizations(bool chinese) : m_chinese(chinese) {}
    QString withName(const QString &key, const QString &name) const {
        return text(key, {{QStringLiteral("name"), name}});
    }
    QString withTitle(const QString &key, const QString &title) const {
        return text(key, {{QStringLiteral("title"), title}});
    }

    bool m_chinese;
};

// Fills "{key}" placeholders in one pass, so a value that itself contains braces is never
// expanded again. Unknown placeholders stay as written.
QString fillPlaceholders(const QString &text, const QHash<QString, QString> &args);
