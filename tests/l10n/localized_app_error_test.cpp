/*
 * Checks how errors become text for the user in Chinese and English. An error can arrive as an
 * AppError, a bare code, a code's name, another exception, an exception_ptr or a QVariant, and the
 * tests follow each of these to a text, the given fallback or an empty string. Server messages are
 * the exception, as they are shown in their own words. Messages raised as fixed Chinese sentences
 * take a separate route, localizedRaisedMessage, which matches on the sentence instead of a code.
 */
#include "build_settings.h"
#include "l10n/localized_app_error.h"
#include "l10n/app_localizations.h"

#include <gtest/gtest.h>

namespace localized_app_error_test {

namespace {
const AppLocalizations &zh() { return AppLocalizations::chinese(); }
const AppLocalizations &en() { return AppLocalizations::english(); }
// Read from the build settings, so the expected texts follow whatever address the build is
// configured with.
QString support() { return QString::fromUtf8(build_settings::kSupportEmail); }
}  // namespace

TEST(LocalizedAppError, EveryCodeHasItsTextInBothLanguages) {
    const std::tuple<AppErrorCode, const char *, const char *> samples[] = {
        {AppErrorCode::notLoggedIn, "请先登录同步账户。", "Sign in to your sync account first."},
        {AppErrorCode::workerNoWorkspace, "Worker 未绑定本机工作区。", "The Worker has no local workspace bound."},
        {AppErrorCode::categoryNameInvalid, "分类名称不能为空、不能超过 20 个字符且不可重复。",
         "Category name cannot be empty, longer than 20 characters, or duplicated."},
        {AppErrorCode::storageQuotaExceeded, "云端空间已满，暂时只接收其它设备的改动；清理后可继续上传。",
         "Cloud storage is full. Only changes from your other devices are received now; clean up to upload again."},
        {AppErrorCode::authNameTooLong, "昵称不能超过 32 个字符。", "Nickname cannot be longer than 32 characters."},
        {AppErrorCode::authOtpTooFrequent, "验证码发送过于频繁，请稍后再试。",
         "Too many code requests. Please try again later."},
        {AppErrorCode::builtInGroupNotDeletable, "内置分组不可删除。", "Built-in groups cannot be deleted."},
    };
    for (const auto &[code, zhText, enText] : samples) {
        EXPECT_EQ(localizedAppError(zh(), AppError(code)), QString::fromUtf8(zhText));
        EXPECT_EQ(localizedAppError(en(), AppError(code)), QString::fromUtf8(enText));
    }
    // No code falls back to its own name or to the other language.
    for (int i = 0; i <= static_cast<int>(AppErrorCode::accountDeleteUnsupported); ++i) {
        // The cast relies on the codes running without gaps from 0 and on accountDeleteUnsupported
        // being the last one; a code added after it would not be visited.
        const auto code = static_cast<AppErrorCode>(i);
        // This code has no fixed text in either language, because its words come from the server.
        if (code == AppErrorCode::authServerMessage) continue;
        const QString name = appErrorCodeName(code);
        // The marker fallback makes a missing entry visible: a name that is not found would return
        // "FALLBACK".
        const QString zhText = localizedAppError(zh(), name, QStringLiteral("FALLBACK"));
        const QString enText = localizedAppError(en(), name, QStringLiteral("FALLBACK"));
        EXPECT_NE(zhText, name);
        EXPECT_NE(zhText, QStringLiteral("FALLBACK"));
        EXPECT_NE(enText, name);
        // Equal texts would mean that one language shows the other's wording.
        EXPECT_NE(zhText, enText) << name.toStdString();
        // A brace left in the text would be a placeholder that was never filled in.
        EXPECT_FALSE(enText.contains(QLatin1Char('{'))) << name.toStdString();
    }
}

TEST(LocalizedAppError, AccountDeletionTextsNameTheSupportAddress) {
    EXPECT_EQ(
        localizedAppError(en(), AppError(AppErrorCode::accountDeleteFailed)),
        QStringLiteral("Could not delete the account. Try again later, or email ") + support() + QStringLiteral("."));
    EXPECT_EQ(
        localizedAppError(zh(), AppError(AppErrorCode::accountDeleteUnsupported)),
        QStringLiteral("当前同步后端不支持在应用内删除账号，请发邮件到 ") + support() + QStringLiteral(" 申请删除。"));
}

TEST(LocalizedAppError, TextsAreLookedUpByExactName) {
    const QString fallback = QStringLiteral("fallback");
    EXPECT_EQ(localizedAppError(en(), QStringLiteral("todoTitleTooLong"), fallback),
              QStringLiteral("To-do title cannot be longer than 100 characters."));
    // Neither a capital first letter nor a trailing blank is forgiven: the name must match
    // character for character.
    EXPECT_EQ(localizedAppError(en(), QStringLiteral("TodoTitleTooLong"), fallback), fallback);
    EXPECT_EQ(localizedAppError(en(), QStringLiteral("todoTitleTooLong "), fallback), fallback);
    // Without a fallback an unknown name gives an empty string, not the name itself.
    EXPECT_EQ(localizedAppError(en(), QStringLiteral("unknown")), QString());
    EXPECT_EQ(localizedAppError(zh(), QStringLiteral("authServerMessage"), fallback), fallback);
    // The overload taking a code agrees with the lookup by name: authServerMessage yields the
    // fallback, while a code with a text ignores it.
    EXPECT_EQ(localizedAppError(zh(), AppErrorCode::authServerMessage, fallback), fallback);
    EXPECT_EQ(localizedAppError(zh(), AppErrorCode::groupNotFound, fallback), QStringLiteral("分组不存在。"));
}

TEST(LocalizedAppError, ServerMessagesPassThroughAndOtherErrorsFallBack) {
    const AppError withMessage(AppErrorCode::authServerMessage, QStringLiteral("Account locked."));
    EXPECT_EQ(localizedAppError(zh(), withMessage, QStringLiteral("x")), QStringLiteral("Account locked."));
    EXPECT_EQ(localizedAppError(en(), withMessage, QStringLiteral("x")), QStringLiteral("Account locked."));
    // A server error without a message gives an empty string; the fallback "x" is not used.
    EXPECT_EQ(localizedAppError(en(), AppError(AppErrorCode::authServerMessage), QStringLiteral("x")), QString());

    // A state error whose message is a code's name is not looked up: only texts are.
    EXPECT_EQ(localizedAppError(en(), StateError(QStringLiteral("notLoggedIn")), QStringLiteral("fb")),
              QStringLiteral("fb"));
    EXPECT_EQ(localizedAppError(en(), std::runtime_error("notLoggedIn")), QString());
    // The AppError inside the pointer is recognised and translated as if it had been passed
    // directly.
    EXPECT_EQ(localizedAppError(en(), std::make_exception_ptr(AppError(AppErrorCode::notLoggedIn))),
              QStringLiteral("Sign in to your sync account first."));
    // A thrown value need not derive from std::exception; an int ends in the fallback.
    EXPECT_EQ(localizedAppError(en(), std::make_exception_ptr(42), QStringLiteral("fb")), QStringLiteral("fb"));
    // A null exception_ptr holds nothing to rethrow, and rethrowing it would be undefined, so it
    // has to end in the fallback too.
    EXPECT_EQ(localizedAppError(en(), std::exception_ptr(), QStringLiteral("fb")), QStringLiteral("fb"));
    // A string in a QVariant is treated as a code's name, unlike the message of the StateError
    // above. A number or an invalid QVariant gives the fallback.
    EXPECT_EQ(localizedAppErrorValue(en(), QVariant(QStringLiteral("groupNotFound"))),
              QStringLiteral("The group does not exist."));
    EXPECT_EQ(localizedAppErrorValue(en(), QVariant(3), QStringLiteral("fb")), QStringLiteral("fb"));
    EXPECT_EQ(localizedAppErrorValue(en(), QVariant(), QStringLiteral("fb")), QStringLiteral("fb"));
}

// Fixed Chinese messages raised below the screens show in the UI language; any other text, a
// server's own words or a path, passes through unchanged.
TEST(LocalizedAppError, RaisedMessagesShowInTheUiLanguage) {
    using namespace Qt::StringLiterals;
    // The last case carries a leading blank and a line break, so surrounding whitespace must not
    // prevent a match.
    const std::pair<QString, QString> cases[] = {
        {u"请先在设置中选择工作区。"_s, u"Choose a workspace in Settings first."_s},
        {u"无法打开命令行窗口。"_s, u"Could not open a console window."_s},
        {u"未找到 PowerShell 7（pwsh），无法启动 Worker。"_s,
         u"PowerShell 7 (pwsh) was not found, so the Worker cannot start."_s},
        {u"无法读取执行日志。"_s, u"The execution log cannot be read."_s},
        {u"Worker 刚启动就停止了，请查看工作区 .tobbin/logs 里的控制台输出。"_s,
         u"The Worker stopped right after it started. See its console output in the workspace's .tobbin/logs folder."_s},
        {u" 当前同步后端不支持邮箱验证码登录。\n"_s,
         u"This sync backend does not support signing in with an email code."_s},
    };
    for (const auto &[raised, english] : cases) {
        EXPECT_EQ(localizedRaisedMessage(en(), raised), english);
        // In Chinese the raised sentence is already the right text, and only its outer whitespace
        // goes.
        EXPECT_EQ(localizedRaisedMessage(zh(), raised), raised.trimmed());
    }
    // A Chinese sentence outside the known set stays Chinese in the English UI, and an empty
    // string stays empty.
    for (const QString &other : {u"Access denied: /home/ada/ws"_s, u"请先验证邮箱"_s, QString()})
        EXPECT_EQ(localizedRaisedMessage(en(), other), other);
}

}  // namespace localized_app_error_test
