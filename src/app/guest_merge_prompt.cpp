#include "app/guest_merge_prompt.h"

#include "l10n/app_localizations.h"

#include <QtCore/QPointer>
#include <QtQml/QJSEngine>
#include <QtQml/QQmlEngine>
#include <QCoro/QCoroSignal>

namespace {

QPointer<GuestMergePrompt> g_prompt;

}  // namespace

GuestMergePrompt::GuestMergePrompt(QObject *parent) : QObject(parent) { g_prompt = this; }

GuestMergePrompt::~GuestMergePrompt() = default;

GuestMergePrompt *GuestMergePrompt::instance() { return g_prompt; }

GuestMergePrompt *GuestMergePrompt::create(QQmlEngine *engine, QJSEngine *) {
    // A window without account workspaces (tests of other screens) gets a prompt nobody asks.
    if (!instance()) return new GuestMergePrompt(engine);
    QJSEngine::setObjectOwnership(instance(), QJSEngine::CppOwnership);
    return instance();
}

void GuestMergePrompt::setPresenterReady(bool ready) {
    if (m_presenterReady == ready) return;
    m_presenterReady = ready;
    emit presenterReadyChanged();
}

QString GuestMergePrompt::textFor(const AppLocalizations &texts, int liveTodoCount) {
    if (liveTodoCount > 0)
        return texts.text(QStringLiteral("accountsMergeTextTodos"),
                          {{QStringLiteral("count"), QString::number(liveTodoCount)}});
    return texts.text(QStringLiteral("accountsMergeTextChanges"));
}

QCoro::Task<std::optional<bool>> GuestMergePrompt::ask(int liveTodoCount, const AppLocalizations &texts) {
    if (!m_presenterReady || m_open) co_return std::nullopt;
    m_title = texts.text(QStringLiteral("accountsMergeTitle"));
    m_text = textFor(texts, liveTodoCount);
    m_discard = texts.text(QStringLiteral("accountsMergeDiscard"));
    m_merge = texts.text(QStringLiteral("accountsMergeConfirm"));
    emit questionChanged();
    m_open = true;
    emit openChanged();
    const bool merge = co_await qCoro(this, &GuestMergePrompt::answered);
    co_return merge;
}

void GuestMergePrompt::answer(bool merge) {
    if (!m_open) return;
    m_open = false;
    emit openChanged();
    emit answered(merge);
}
