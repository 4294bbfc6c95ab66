// Simplified Chinese texts. Add a text here and under the same key in texts_en.cpp.
#include "l10n/text_table.h"

using namespace Qt::Literals::StringLiterals;

namespace l10n {
namespace {
// The keys stand in the same order as in the English table, which makes the two easy to compare,
// though the lookup does not depend on it. Placeholders go by name, so a text may put them where
// Chinese word order wants them: with n = 3, mailboxDeleted gives 已删除 3 封邮件 here and "Deleted (3)"
// in English. Their braces are the ASCII ones, unlike the full-width punctuation around them. The
// literals hold the characters themselves, so the file's encoding has to be the one the compiler
// reads.
const TextEntry kEntries[] = {
    // Texts shared outside views: notifications, the pinned-list widget, smart lists, dispatch.
    {u"aboutAppName", u"溪岚手记"},
    {u"tobbinDefaultName", u"ZIzod"},
    {u"homeTodayList", u"今日事项"},
    {u"homeImportantList", u"重要事项"},
    {u"homeTobbinList", u"{name}的待办"},
    {u"pinnedWidgetEmptyHint", u"在 App 中选择要钉的清单"},
    {u"pinnedWidgetOpenLabel", u"打开清单"},
    {u"pinnedWidgetEmptyTodos", u"暂无待办"},
    {u"reminderChannelName", u"待办闹钟"},
    {u"reminderChannelDescription", u"待办事项的定时闹钟提醒"},
    {u"reminderNotificationTitle", u"待办提醒"},
    {u"reminderTicker", u"待办闹钟"},
    {u"reminderLinuxDefaultAction", u"打开"},
    {u"tobbinResultChannelName", u"{name}结果"},
    {u"tobbinResultChannelDescription", u"{name}跑完、失败或需要你处理时的通知"},
    {u"tobbinResultNotificationDoneTitle", u"{name}做完了"},
    {u"tobbinResultNotificationDoneBody", u"「{title}」跑完了，回去看一眼结果。"},
    {u"tobbinResultNotificationFailedTitle", u"{name}这边出了点问题"},
    {u"tobbinResultNotificationFailedBody", u"「{title}」没跑成，回去看看简报。"},
    {u"todoCompletedTip", u"【{title}】这件事告一段落了。"},
    {u"errorTobbinQueueNeedSignIn", u"请先登录同步账户，登录后即可交给{name}。"},
    {u"errorTobbinQueueNeedHandOff", u"请先将该待办交给{name}处理。"},

    // Error codes, under the code's name.
    {u"notLoggedIn", u"请先登录同步账户。"},
    {u"syncAlreadyRunning", u"已有同步进行中，请稍后再试。"},
    {u"workspacePathEmpty", u"工作区路径不能为空。"},
    {u"workerNoWorkspace", u"Worker 未绑定本机工作区。"},
    {u"workerNotFound", u"找不到要更新的 Worker。"},
    {u"workerNameEmptyOrTooLong", u"Worker 名称不能为空，且不超过 40 字。"},
    {u"workerPromptTooLong", u"专属提示词过长（最多 4000 字）。"},
    {u"workerNameDuplicate", u"已存在同名 Worker。"},
    {u"tobbinNameTooLong", u"名字不能超过 12 个字。"},
    {u"categoryNameInvalid", u"分类名称不能为空、不能超过 20 个字符且不可重复。"},
    {u"todoTitleTooLong", u"待办标题不能超过 100 个字符。"},
    {u"todoNoteTooLong", u"待办备注不能超过 280 个字符。"},
    {u"todoSubtaskTitleTooLong", u"子步骤标题不能超过 60 个字符。"},
    {u"estimatedPomodorosOutOfRange", u"预计番茄需在 1 至 12 个之间。"},
    {u"tobbinGoalTooLong", u"执行目标不能超过 2000 个字符。"},
    {u"syncQuotaListExceeded", u"云端清单已达上限（100 个），归档或删除后再新建。"},
    {u"storageQuotaExceeded", u"云端空间已满，暂时只接收其它设备的改动；清理后可继续上传。"},
    {u"coldArchiveFull", u"本机归档已满（20000 条），删除旧归档后再归档。"},
    {u"groupNameEmptyOrTooLong", u"分组名称不能为空且不能超过 40 个字符。"},
    {u"categoryNotFound", u"清单不存在。"},
    {u"groupNotFound", u"分组不存在。"},
    {u"groupNameDuplicate", u"分组名称不可重复。"},
    {u"builtInGroupNotDeletable", u"内置分组不可删除。"},
    {u"authInvalidEmail", u"请输入有效的邮箱地址。"},
    {u"authHiddenEmail", u"请填写常用邮箱，不能使用 Apple 隐藏邮箱。"},
    {u"authPasswordRequired", u"请输入密码。"},
    {u"authPasswordTooShort", u"密码至少需要 8 位。"},
    {u"authNameTooLong", u"昵称不能超过 32 个字符。"},
    {u"authOtpRequired", u"请输入验证码。"},
    {u"authPasswordMismatch", u"两次输入的密码不一致。"},
    {u"authNotLoggedIn", u"尚未登录。"},
    {u"authAppleCredentialMissing", u"未能获取 Apple 登录凭证。"},
    {u"authAppleFailed", u"Apple 登录失败，请稍后重试。"},
    {u"authGoogleCredentialMissing", u"未能获取 Google 登录凭证。"},
    {u"authGoogleFailed", u"Google 登录失败，请稍后重试。"},
    {u"authWechatUnavailable", u"微信登录即将开放。"},
    {u"authWechatNotInstalled", u"未安装微信，请先安装后再试。"},
    {u"authWechatCredentialMissing", u"未能获取微信登录凭证。"},
    {u"authWechatFailed", u"微信登录失败，请稍后重试。"},
    {u"authOtpSendFailed", u"验证码发送失败，请稍后重试。"},
    {u"authEmailRegistered", u"该邮箱已注册，请直接登录。"},
    {u"authBadCredentials", u"邮箱或密码不正确。"},
    {u"authRegisterFailed", u"注册失败，请检查邮箱与密码后重试。"},
    {u"authServiceUnavailable", u"服务暂时不可用，请稍后重试。"},
    {u"authOtpInvalid", u"验证码无效或已过期，请重新获取。"},
    {u"authOtpTooFrequent", u"验证码发送过于频繁，请稍后再试。"},
    {u"authOtpFailed", u"验证码发送或校验失败，请稍后重试。"},
    {u"authRegisterFallback", u"注册失败，请稍后重试。"},
    {u"authLoginFallback", u"登录失败，请稍后重试。"},
    {u"authResetPasswordFailed", u"无法重置密码，请稍后重试。"},
    {u"accountDeleteFailed", u"删除账号失败，请稍后重试，或发邮件到 {supportEmail} 联系我们。"},
    {u"accountDeleteUnsupported", u"当前同步后端不支持在应用内删除账号，请发邮件到 {supportEmail} 申请删除。"},

    // Shared building blocks.
    {u"commonBack", u"返回"},
    {u"markdownCopy", u"复制"},
    {u"aboutWebOpenInBrowser", u"在浏览器中打开"},
    {u"aboutWebLoadFailed", u"页面加载失败，请稍后重试或在浏览器中打开。"},
    {u"tobbinReportBadgeLabel", u"查看{name}报告"},
    {u"printNothingToPrint", u"没有未完成的待办可打印"},

    // Mailbox, about and help pages.
    {u"mailboxTitle", u"邮箱"},
    {u"mailboxSelectedTitle", u"已选 {n} 封"},
    {u"mailboxExitSelection", u"取消"},
    {u"mailboxSelectAll", u"全选"},
    {u"mailboxClearSelection", u"取消全选"},
    {u"mailboxDeleteSelected", u"删除选中邮件"},
    {u"mailboxMarkAllRead", u"全部标记为已读"},
    {u"mailboxClearRead", u"清理已读"},
    {u"mailboxSelect", u"多选"},
    {u"mailboxTileMenu", u"邮箱"},
    {u"mailboxMarkRead", u"标记为已读"},
    {u"mailboxMarkUnread", u"标记为未读"},
    {u"mailboxDelete", u"删除"},
    {u"mailboxDeleted", u"已删除 {n} 封邮件"},
    {u"mailboxDeleteSelectedTitle", u"删除邮件？"},
    {u"mailboxDeleteSelectedText", u"将删除已选的 {n} 封邮件，删除后无法恢复。"},
    {u"mailboxClearReadTitle", u"清理已读邮件？"},
    {u"mailboxClearReadText", u"将删除 {n} 封已读邮件，删除后无法恢复。"},
    {u"mailboxCleared", u"已清理 {n} 封已读邮件"},
    {u"mailboxCancel", u"取消"},
    {u"mailboxEmpty", u"还没有邮件"},
    {u"mailCategorySystem", u"系统"},
    {u"mailCategoryAccount", u"账号"},
    {u"mailSystemMailTitle", u"系统邮件"},
    {u"mailSignedInTitle", u"账号已登录"},
    {u"mailSignedInBody", u"本设备已登录「{account}」。若非本人操作，请及时修改密码。"},
    {u"mailTimeToday", u"今天 {time}"},
    {u"mailTimeYesterday", u"昨天 {time}"},
    {u"mailboxEntryLabel", u"系统邮件"},
    {u"mailboxEntryLabelUnread", u"系统邮件，{n} 封未读"},
    {u"aboutTitle", u"关于"},
    {u"aboutLinks", u"链接"},
    {u"aboutWebsite", u"官方网站"},
    {u"aboutContact", u"联系我们"},
    {u"aboutSupport", u"支持"},
    {u"aboutHelpFeedback", u"帮助与反馈"},
    {u"aboutLegal", u"法律信息"},
    {u"aboutTerms", u"使用条款"},
    {u"aboutPrivacy", u"隐私声明"},
    {u"aboutPersonalInfo", u"个人信息收集清单"},
    {u"helpFeatureHelp", u"功能帮助"},
    {u"helpTodos", u"待办清单"},
    {u"helpTobbin", u"溪岚任务"},
    {u"helpAccountSync", u"账号与同步"},
    {u"helpNotifications", u"通知与提醒"},
    {u"helpAppearance", u"外观与主题"},
    {u"helpPinnedWidget", u"小组件钉清单"},
    {u"helpFeedback", u"意见反馈"},
    {u"helpSendFeedback", u"提交反馈"},
    {u"reviewCardTitle", u"在 Google Play 评价溪岚"},
    {u"reviewCardSubtitle", u"若溪岚手记陪伴了你的时光，期待你的鼓励"},
    {u"reviewDebugTitle", u"评分引导调试"},
    {u"reviewDebugActiveDays", u"累计活跃天数：{n} 天"},
    {u"reviewDebugCompleted", u"{name}完成次数：{n} 次"},
    {u"reviewDebugRated", u"已标记终态：{value}"},
    {u"reviewDebugLastPrompt", u"上次提示：{value}"},
    {u"reviewDebugReset", u"重置所有评分数据"},
    {u"reviewDebugForce", u"强制拉起评分卡片"},
    {u"reviewDebugSimulate", u"模拟完成 1 次{name}任务"},
    {u"reviewDebugCancel", u"取消"},
};

// Each phrase is the counterpart of the English one at the same index, down to the 14th,
// 你值得拥有一个顺心的上午, which pairs with "You deserve a smooth morning".
const QStringList kMorning = {
    u"又是新的一天"_s, u"今天也请温柔地对待自己"_s, u"一步一步来，你已经很棒了"_s, u"愿你的上午明亮而从容"_s,
    u"把想做的事写下来，慢慢完成"_s, u"新的一天，值得被好好开始"_s, u"先喝口水，再出发吧"_s,
    u"小步前进，也是在靠近目标"_s, u"你比想象中更有力量"_s, u"今天也要相信积累的力量"_s,
    u"专注一件事，就已经很了不起"_s, u"出发不必完美，开始就是答案"_s, u"把难题拆小，会轻松很多"_s,
    u"你值得拥有一个顺心的上午"_s};
// The source lines break after other phrases than in the English list, so compare the two by
// counting elements and not line by line; both have ten.
const QStringList kLunch = {
    u"记得吃午饭哦"_s, u"该吃饭啦，别饿着了"_s, u"忙里偷闲，好好吃顿饭"_s, u"补充能量，下午更有力气"_s,
    u"按时吃饭，也是对自己温柔"_s, u"吃饱了，才有力气继续向前"_s, u"照顾好身体，才能走更远"_s,
    u"再忙也值得为一顿饭停下"_s, u"下午的挑战，交给吃饱的你"_s, u"把上午的辛苦，换成一顿热饭"_s};
// Indices run from 0 to 8 as in English, so the same index keeps its meaning when the language
// changes: 2 is 给自己十分钟，什么都不想 here and "Give yourself ten quiet minutes" there.
const QStringList kMiddayRest = {
    u"午休一下，充充电吧"_s, u"闭眼歇一会儿，效率会更高"_s, u"给自己十分钟，什么都不想"_s,
    u"午间慢下来，身体会感谢你"_s, u"短暂休息，是为了走更远的路"_s, u"歇一歇，下半场会更有劲"_s,
    u"休息不是偷懒，是在蓄力"_s, u"放空一会儿，思路会更清楚"_s, u"你已经很努力了，值得暂停"_s};
// The full-width ， belongs to the text and only the ASCII comma between literals parts the
// elements, so 慢慢来，别太累 is one phrase.
const QStringList kAfternoon = {
    u"慢慢来，别太累"_s, u"你做得很好，继续加油"_s, u"累了就歇一歇，不必硬撑"_s, u"每完成一点，都值得被看见"_s,
    u"下午的阳光，也在为你加油"_s, u"不必一次做完，持续就很了不起"_s, u"允许自己慢一点，也没关系"_s,
    u"再坚持一下，离完成又近一步"_s, u"困难会过去，你的努力不会"_s, u"今天的你，比昨天更靠近目标"_s,
    u"把焦点放在下一件小事上"_s, u"行动本身，就是最好的鼓励"_s, u"别否定自己，你已经在路上"_s,
    u"哪怕只前进一点，也值得庆祝"_s};
// The English file uses the same names for its lists. The unnamed namespace keeps each set private
// to its source file; compiled together as one translation unit, the two would be redefinitions.
const QStringList kDinner = {
    u"该吃晚饭啦"_s, u"忙完记得好好吃饭"_s, u"犒劳一下今天努力的自己"_s, u"晚饭时间，放下工作一会儿吧"_s,
    u"热乎的饭菜，能治愈很多疲惫"_s, u"好好吃饭，是对今天最好的奖励"_s, u"今天辛苦了，值得被好好对待"_s,
    u"再忙也要记得，你很重要"_s, u"把疲惫留在饭桌前，轻装继续"_s, u"吃饱喝足，明天依旧可期"_s};
// In the sixth phrase {name} is followed by 也 with no blank between, as Chinese sets none there:
// the name ZIzod gives ZIzod也在陪你慢慢收尾.
const QStringList kEvening = {
    u"放松一下，今天也辛苦了"_s, u"歇一歇，给自己一点时间"_s, u"今天已经完成不少了"_s,
    u"把烦心事放下，今晚属于休息"_s, u"你值得一段不被打扰的时光"_s, u"{name}也在陪你慢慢收尾"_s,
    u"不必完美收工，尽力就已经很好"_s, u"回顾今天，你已经做得够多了"_s, u"把未完成留到明天，不必自责"_s,
    u"每一次坚持，都在塑造更好的你"_s, u"今晚请对自己说一句：辛苦了"_s, u"慢下来，是为了明天更有力量"_s,
    u"你不需要向任何人证明什么"_s, u"允许今天就这样结束，也很好"_s};
// A phrase added at the end, here and in English, leaves the ten existing pairs in place; one
// inserted earlier moves those after it.
const QStringList kLate = {
    u"早点休息吧"_s, u"别熬太晚哦"_s, u"今天到此为止，已经很够好了"_s, u"睡个好觉，明天会轻松一些"_s,
    u"把未完成的事，交给明天的自己"_s, u"关机休息，也是对自己的负责"_s, u"你已经尽力了，可以安心睡"_s,
    u"明天还有新的机会等着你"_s, u"别用熬夜换焦虑，睡吧"_s, u"好好休息，才能继续发光"_s};
// Nothing compares the lengths of the two languages when compiling. With one phrase fewer here,
// index 11 would still be valid in English but past the end in Chinese.
const QStringList kNight = {
    u"该休息了，明天见"_s, u"好好睡一觉吧"_s, u"夜深了，把明天的事交给明天"_s, u"身体需要休息，别亏待自己"_s,
    u"关屏睡觉，是对今天最好的收尾"_s, u"愿今晚的梦，温柔一点"_s, u"深夜了，请把温柔留给自己"_s,
    u"睡吧，明天你会感谢今晚的自己"_s, u"再晚也要相信，太阳还会升起"_s, u"休息好了，才有力气继续向前"_s,
    u"今天很难也没关系，先睡吧"_s, u"你值得一个不被打扰的夜晚"_s};
}  // namespace

// Each language has its own static table, so asking for the Chinese texts does not build the
// English ones.
const TextTable &chineseTexts() {
    // The first call pays for filling the hash from all rows; later calls only return the
    // reference.
    static const TextTable table = buildTable(kEntries, std::size(kEntries));
    return table;
}

// Like its English counterpart, it copies lists that are constructed during start-up, so the first
// call has to come after that.
const GreetingTexts &chineseGreetingTexts() {
    // The ~ and the blank after it are part of each salutation. All five differ here, while
    // English repeats one. The last range runs past midnight, so hour 23 and hour 3 both belong to
    // 夜深了~.
    static const GreetingTexts texts{
        {u"早~ "_s, u"午安~ "_s, u"下午好~ "_s, u"晚上好~ "_s, u"夜深了~ "_s},
        {kMorning, kLunch, kMiddayRest, kAfternoon, kDinner, kEvening, kLate, kNight}};
    // The object outlives the call because it is static, which is what allows returning it by
    // reference.
    return texts;
}

}  // namespace l10n
