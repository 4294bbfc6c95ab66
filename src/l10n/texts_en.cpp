// English texts. Add a text here and under the same key in texts_zh.cpp.
#include "l10n/text_table.h"

using namespace Qt::Literals::StringLiterals;

namespace l10n {
namespace {
// Each row pairs a key with its English text. The rows end up in a hash, which holds one value per
// key, so a key may stand here only once. The key of an error text has to equal what
// appErrorCodeName returns for the code, and appErrorCodeText supplies a value for supportEmail
// alone, so an error text can use that placeholder but no other. Limits such as the 40 characters
// of a Worker name are written out as words, so a changed limit has to be edited here and in the
// Chinese table.
const TextEntry kEntries[] = {
    // Texts shared outside views: notifications, the pinned-list widget, smart lists, dispatch.
    {u"aboutAppName", u"Tandril List"},
    {u"tobbinDefaultName", u"Vidu ZI Vuzaruduze"},
    {u"homeTodayList", u"Today"},
    {u"homeImportantList", u"Important"},
    {u"homeTobbinList", u"{name} Todos"},
    {u"pinnedWidgetEmptyHint", u"Choose a list to pin in the app"},
    {u"pinnedWidgetOpenLabel", u"Open list"},
    {u"pinnedWidgetEmptyTodos", u"No todos yet"},
    {u"reminderChannelName", u"Todo alarms"},
    {u"reminderChannelDescription", u"Scheduled alarm reminders for todos"},
    {u"reminderNotificationTitle", u"Todo reminder"},
    {u"reminderTicker", u"Todo alarm"},
    {u"reminderLinuxDefaultAction", u"Open"},
    {u"tobbinResultChannelName", u"{name} results"},
    {u"tobbinResultChannelDescription", u"Notifications when {name} finishes, fails or needs you"},
    {u"tobbinResultNotificationDoneTitle", u"{name} is done"},
    {u"tobbinResultNotificationDoneBody", u"\"{title}\" finished — take a look at the result."},
    {u"tobbinResultNotificationFailedTitle", u"{name} hit a problem"},
    {u"tobbinResultNotificationFailedBody", u"\"{title}\" did not finish — check the report."},
    {u"todoCompletedTip", u"\"{title}\" is wrapped up."},
    {u"errorTobbinQueueNeedSignIn", u"Sign in to your sync account first, then you can hand todos to {name}."},
    {u"errorTobbinQueueNeedHandOff", u"Hand this todo to {name} first."},

    // Error codes, under the code's name.
    {u"notLoggedIn", u"Sign in to your sync account first."},
    {u"syncAlreadyRunning", u"A sync is already in progress. Please try again later."},
    {u"workspacePathEmpty", u"The workspace path cannot be empty."},
    {u"workerNoWorkspace", u"The Worker has no local workspace bound."},
    {u"workerNotFound", u"The Worker to update was not found."},
    {u"workerNameEmptyOrTooLong", u"Worker name cannot be empty or longer than 40 characters."},
    {u"workerPromptTooLong", u"Custom prompt is too long (max 4000 characters)."},
    {u"workerNameDuplicate", u"A Worker with this name already exists."},
    {u"tobbinNameTooLong", u"Name cannot be longer than 12 characters."},
    {u"categoryNameInvalid", u"Category name cannot be empty, longer than 20 characters, or duplicated."},
    {u"todoTitleTooLong", u"To-do title cannot be longer than 100 characters."},
    {u"todoNoteTooLong", u"To-do note cannot be longer than 280 characters."},
    {u"todoSubtaskTitleTooLong", u"Step title cannot be longer than 60 characters."},
    {u"estimatedPomodorosOutOfRange", u"Estimated pomodoros must be between 1 and 12."},
    {u"tobbinGoalTooLong", u"The task goal cannot be longer than 2000 characters."},
    {u"syncQuotaListExceeded", u"Cloud lists reached the limit (100). Archive or delete some, then create again."},
    {u"storageQuotaExceeded",
     u"Cloud storage is full. Only changes from your other devices are received now; clean up to upload again."},
    {u"coldArchiveFull", u"Local archive is full (20000). Delete old archive items, then archive again."},
    {u"groupNameEmptyOrTooLong", u"Group name cannot be empty or longer than 40 characters."},
    {u"categoryNotFound", u"The list does not exist."},
    {u"groupNotFound", u"The group does not exist."},
    {u"groupNameDuplicate", u"Group names cannot be duplicated."},
    {u"builtInGroupNotDeletable", u"Built-in groups cannot be deleted."},
    {u"authInvalidEmail", u"Enter a valid email address."},
    {u"authHiddenEmail", u"Use an email you can access; Apple Hide My Email cannot be used."},
    {u"authPasswordRequired", u"Enter your password."},
    {u"authPasswordTooShort", u"Password must be at least 8 characters."},
    {u"authNameTooLong", u"Nickname cannot be longer than 32 characters."},
    {u"authOtpRequired", u"Enter the verification code."},
    {u"authPasswordMismatch", u"The two passwords do not match."},
    {u"authNotLoggedIn", u"Not signed in."},
    {u"authAppleCredentialMissing", u"Could not get Apple sign-in credentials."},
    {u"authAppleFailed", u"Apple sign-in failed. Please try again."},
    {u"authGoogleCredentialMissing", u"Could not get Google sign-in credentials."},
    {u"authGoogleFailed", u"Google sign-in failed. Please try again."},
    {u"authWechatUnavailable", u"WeChat sign-in is coming soon."},
    {u"authWechatNotInstalled", u"WeChat is not installed. Install it and try again."},
    {u"authWechatCredentialMissing", u"Could not get WeChat sign-in credentials."},
    {u"authWechatFailed", u"WeChat sign-in failed. Please try again."},
    {u"authOtpSendFailed", u"Couldn't send the code. Please try again."},
    {u"authEmailRegistered", u"This email is already registered. Sign in instead."},
    {u"authBadCredentials", u"Incorrect email or password."},
    {u"authRegisterFailed", u"Registration failed. Check your email and password and try again."},
    {u"authServiceUnavailable", u"Service is temporarily unavailable. Please try again later."},
    {u"authOtpInvalid", u"The code is invalid or expired. Request a new one."},
    {u"authOtpTooFrequent", u"Too many code requests. Please try again later."},
    {u"authOtpFailed", u"Couldn't send or verify the code. Please try again."},
    {u"authRegisterFallback", u"Registration failed. Please try again."},
    {u"authLoginFallback", u"Sign-in failed. Please try again."},
    {u"authResetPasswordFailed", u"Could not reset the password. Please try again."},
    {u"accountDeleteFailed", u"Could not delete the account. Try again later, or email {supportEmail}."},
    {u"accountDeleteUnsupported",
     u"This sync backend cannot delete accounts in the app. Email {supportEmail} to request deletion."},

    // Shared building blocks.
    {u"commonBack", u"Back"},
    {u"markdownCopy", u"Copy"},
    {u"aboutWebOpenInBrowser", u"Open in Browser"},
    {u"aboutWebLoadFailed", u"Failed to load the page. Try again later or open it in a browser."},
    {u"tobbinReportBadgeLabel", u"View {name} report"},
    {u"printNothingToPrint", u"No unfinished todos to print"},

    // Mailbox, about and help pages.
    {u"mailboxTitle", u"Inbox"},
    {u"mailboxSelectedTitle", u"Selected ({n})"},
    {u"mailboxExitSelection", u"Cancel"},
    {u"mailboxSelectAll", u"Select all"},
    {u"mailboxClearSelection", u"Clear selection"},
    {u"mailboxDeleteSelected", u"Delete selected"},
    {u"mailboxMarkAllRead", u"Mark all as read"},
    {u"mailboxClearRead", u"Clear read"},
    {u"mailboxSelect", u"Select"},
    {u"mailboxTileMenu", u"Inbox"},
    {u"mailboxMarkRead", u"Mark as read"},
    {u"mailboxMarkUnread", u"Mark as unread"},
    {u"mailboxDelete", u"Delete"},
    {u"mailboxDeleted", u"Deleted ({n})"},
    {u"mailboxDeleteSelectedTitle", u"Delete messages?"},
    {u"mailboxDeleteSelectedText", u"This deletes {n} selected messages. It can't be undone."},
    {u"mailboxClearReadTitle", u"Clear read messages?"},
    {u"mailboxClearReadText", u"This deletes {n} read messages. It can't be undone."},
    {u"mailboxCleared", u"Cleared read messages ({n})"},
    {u"mailboxCancel", u"Cancel"},
    {u"mailboxEmpty", u"No mail yet"},
    {u"mailCategorySystem", u"System"},
    {u"mailCategoryAccount", u"Account"},
    {u"mailSystemMailTitle", u"System mail"},
    {u"mailSignedInTitle", u"New sign-in"},
    {u"mailSignedInBody", u"This device signed in as “{account}”. If this wasn't you, change your password."},
    {u"mailTimeToday", u"Today {time}"},
    {u"mailTimeYesterday", u"Yesterday {time}"},
    {u"mailboxEntryLabel", u"System mail"},
    {u"mailboxEntryLabelUnread", u"System mail, {n} unread"},
    {u"aboutTitle", u"About"},
    {u"aboutLinks", u"Links"},
    {u"aboutWebsite", u"Official Website"},
    {u"aboutContact", u"Contact Us"},
    {u"aboutSupport", u"Support"},
    {u"aboutHelpFeedback", u"Help & Feedback"},
    {u"aboutLegal", u"Legal"},
    {u"aboutTerms", u"Terms of Use"},
    {u"aboutPrivacy", u"Privacy Policy"},
    {u"aboutPersonalInfo", u"Personal Information Collected"},
    {u"helpFeatureHelp", u"Feature Help"},
    {u"helpTodos", u"Todos"},
    {u"helpTobbin", u"Tandril Tasks"},
    {u"helpAccountSync", u"Account & Sync"},
    {u"helpNotifications", u"Notifications & Reminders"},
    {u"helpAppearance", u"Appearance & Theme"},
    {u"helpPinnedWidget", u"Pinned List Widget"},
    {u"helpFeedback", u"Feedback"},
    {u"helpSendFeedback", u"Send Feedback"},
    {u"reviewCardTitle", u"Review on Google Play"},
    {u"reviewCardSubtitle", u"If Veskel helps your daily work, support us with a review"},
    {u"reviewDebugTitle", u"Review Prompt Debug"},
    {u"reviewDebugActiveDays", u"Active days: {n}"},
    {u"reviewDebugCompleted", u"{name} completed: {n}"},
    {u"reviewDebugRated", u"Rated finished: {value}"},
    {u"reviewDebugLastPrompt", u"Last prompt: {value}"},
    {u"reviewDebugReset", u"Reset Review Data"},
    {u"reviewDebugForce", u"Force Prompt Review"},
    {u"reviewDebugSimulate", u"Simulate completing 1 {name} task"},
    {u"reviewDebugCancel", u"Cancel"},
};

// The phrase lists are built at run time during start-up, unlike kEntries, whose pointers to
// literals are already in place by then. The 14 phrases follow the order of the Chinese kMorning:
// index 0 is "A fresh new day" here and 又是新的一天 there. A phrase added, dropped or moved in just one
// language breaks that match for the phrases after it.
const QStringList kMorning = {
    u"A fresh new day"_s, u"Be gentle with yourself today"_s, u"Step by step — you're doing great"_s,
    u"May your morning feel bright and calm"_s, u"Write down what you want, then take it slow"_s,
    u"A new day deserves a good start"_s, u"Have some water before you go"_s, u"Small steps still move you forward"_s,
    u"You are stronger than you think"_s, u"Trust the power of showing up"_s,
    u"Focusing on one thing is already remarkable"_s, u"You don't need a perfect start to begin"_s,
    u"Break the hard part into smaller pieces"_s, u"You deserve a smooth morning"_s};
// Ten phrases against 14 in kMorning: each band is a QStringList of its own length, so code that
// picks a phrase has to take the range from the list of that band and not from a shared constant.
const QStringList kLunch = {
    u"Remember to eat lunch"_s, u"Don't skip a meal"_s, u"Take a real break and enjoy lunch"_s,
    u"Refuel for the afternoon"_s, u"Eating on time is self-care"_s, u"You need energy to keep going"_s,
    u"Take care of your body so it can carry you far"_s, u"A hot meal is worth stopping for"_s,
    u"Leave the afternoon to a well-fed you"_s, u"Turn a busy morning into a warm meal"_s};
// With nine phrases this is the shortest of the eight lists. Its last index is 8, so index 9,
// which still names a phrase in kLunch, is past the end here.
const QStringList kMiddayRest = {
    u"Rest a little and recharge"_s, u"Close your eyes for a moment"_s, u"Give yourself ten quiet minutes"_s,
    u"Your body will thank you"_s, u"A short pause makes the road longer in a good way"_s,
    u"Rest now and you'll have more energy later"_s, u"Resting isn't lazy — it's storing strength"_s,
    u"Clear your mind for a while"_s, u"You've worked hard and deserve a pause"_s};
// The _s suffix makes each element a QString over the literal's own UTF-16 data, so no characters
// are copied. Take care with the commas between elements: the language joins two neighbouring
// literals into one, so a lost comma still compiles, leaves 13 phrases instead of 14 and moves the
// later ones down by one index.
const QStringList kAfternoon = {
    u"Take it easy"_s, u"You're doing well — keep going"_s, u"If you're tired, pause"_s,
    u"Every small finish deserves to be seen"_s, u"This afternoon is cheering you on"_s,
    u"You don't need to finish everything at once"_s, u"It's okay to go slower"_s,
    u"One more step and you're closer"_s, u"Hard times pass; your effort stays"_s,
    u"Today you're closer than yesterday"_s, u"Focus on just the next small thing"_s,
    u"Taking action is its own encouragement"_s, u"Don't doubt yourself — you're already on your way"_s,
    u"Even one small step is worth celebrating"_s};
// GreetingBand::dinner has the value 4, counting from morning as 0, and this list is the fifth in
// the initialiser of englishGreetingTexts. That place ties it to its band; where the list stands
// among its neighbours here has no effect.
const QStringList kDinner = {
    u"Time for dinner"_s, u"Remember to eat well after the busy day"_s, u"Treat today's hard work kindly"_s,
    u"Set work aside for dinner"_s, u"A warm meal can heal a lot"_s, u"Eating well is a good reward for today"_s,
    u"You've worked hard; you deserve care"_s, u"No matter how busy, you matter"_s,
    u"Leave the tiredness at the table"_s, u"Eat well and tomorrow will be fine"_s};
// The sixth phrase holds {name}, the one placeholder among the English phrases, and the Chinese
// list has it at the same index. It stays unfilled in the shared, constant lists, so the name has
// to be put into a copy once a phrase is picked.
const QStringList kEvening = {
    u"Relax — today was enough"_s, u"Give yourself some time"_s, u"You've already accomplished a lot"_s,
    u"Leave worries behind; tonight is for rest"_s, u"You deserve uninterrupted time"_s,
    u"{name} is here as you wind down"_s, u"No perfect finish is needed"_s, u"Looking back, you've done enough"_s,
    u"Leave unfinished things for tomorrow"_s, u"Every effort is shaping a better you"_s,
    u"Tell yourself tonight: you've done well"_s, u"Slow down to be stronger tomorrow"_s,
    u"You don't need to prove anything"_s, u"It's okay to let today end here"_s};
// Stands at index 6 of the phrases. The salutations are cut into five hour ranges and the phrases
// into eight bands, so one index can't serve both arrays: index 4 is "Still awake, " among the
// salutations but kDinner among the phrases.
const QStringList kLate = {
    u"Rest soon"_s, u"Don't stay up too late"_s, u"Today is enough — you did well"_s,
    u"Sleep well; tomorrow will feel lighter"_s, u"Leave unfinished things to tomorrow's you"_s,
    u"Turning off and resting is responsibility"_s, u"You've tried your best, so sleep peacefully"_s,
    u"Tomorrow has new chances for you"_s, u"Don't trade sleep for worry"_s, u"Rest well so you can keep shining"_s};
// Twelve phrases at index 7, the last one that kGreetingBandCount allows. A further band needs an
// enumerator, a higher count and a list in both languages. If only the count were raised, the code
// would still compile and the new band would hold an empty list.
const QStringList kNight = {
    u"Time to rest — see you tomorrow"_s, u"Sleep well"_s, u"It's late; leave tomorrow's plans for tomorrow"_s,
    u"Your body needs rest"_s, u"Putting the screen down is a good ending"_s, u"May your dreams be gentle"_s,
    u"Be kind to yourself tonight"_s, u"Sleep now; tomorrow will thank you"_s,
    u"Even at night, the sun will rise again"_s, u"Rest well so you can keep going"_s,
    u"If today was hard, it's okay to sleep"_s, u"You deserve an undisturbed night"_s};
}  // namespace

// The table is built on the first call and lives until the program ends, so a caller may keep the
// reference. It is const, so text taken from it can't change later through this function's
// callers.
const TextTable &englishTexts() {
    // std::size reads the number of rows from the array's type, so a new row needs no count to be
    // edited. buildTable receives a bare pointer, which no longer carries that number, and so has
    // to be told it. If several threads make the first call together, one runs this initialiser
    // and the others wait for it.
    static const TextTable table = buildTable(kEntries, std::size(kEntries));
    return table;
}

// Should first be called once start-up has constructed the phrase lists above. A call from a
// static initialiser in another source file could come before that, and whatever the first call
// copies is kept for all later ones.
const GreetingTexts &englishGreetingTexts() {
    // Position alone gives each entry its meaning. Hour 9 falls in the first salutation range,
    // hour 12 in the second and hour 15 in the third, so "Good afternoon, " has to stand twice.
    // With one of the two removed, "Good evening, " would move to the hours 14-17, "Still awake, "
    // to 18-22, and the last slot would be an empty string, all without a compile error. The
    // phrase lists follow the order of the GreetingBand enumerators for the same reason.
    static const GreetingTexts texts{
        {u"Good morning, "_s, u"Good afternoon, "_s, u"Good afternoon, "_s, u"Good evening, "_s, u"Still awake, "_s},
        {kMorning, kLunch, kMiddayRest, kAfternoon, kDinner, kEvening, kLate, kNight}};
    // The QStringList copies in this object share their data with kMorning to kNight through Qt's
    // implicit sharing, so the phrases are not held twice. A caller that changes its own copy of a
    // list detaches it and leaves this one as it was.
    return texts;
}

}  // namespace l10n
