/*
 * Turns one pending question into a coroutine result. A caller's ask() stores the localized texts,
 * opens the question and suspends on the answered signal; the choice methods move between the
 * question and its confirmation, and those that end it go through finish(), whose signal resumes
 * the caller. The text getters derive from m_confirmingDiscard, so a change of step needs only
 * that flag and questionChanged.
 */
#include "app/guest_merge_prompt.h"

#include "l10n/app_localizations.h"

#include <QtCore/QPointer>
#include <QtQml/QJSEngine>
#include <QtQml/QQmlEngine>
#include <QCoro/QCoroSignal>

namespace {

// A QPointer, so it turns null when the prompt it tracks is destroyed.
QPointer<GuestMergePrompt> g_prompt;

}  // namespace

GuestMergePrompt::GuestMergePrompt(QObject *parent) : QObject(parent) { g_prompt = this; }

GuestMergePrompt::~GuestMergePrompt() = default;

GuestMergePrompt *GuestMergePrompt::instance() { return g_prompt; }

GuestMergePrompt *GuestMergePrompt::create(QQmlEngine *engine, QJSEngine *) {
    // A window without account workspaces (tests of other screens) gets a prompt nobody asks.
    if (!instance()) return new GuestMergePrompt(engine);
    // The engine would otherwise own the singleton it is handed and delete it when it goes, while
    // C++ still uses it.
    QJSEngine::setObjectOwnership(instance(), QJSEngine::CppOwnership);
    return instance();
}

void GuestMergePrompt::setPresenterReady(bool ready) {
    if (m_presenterReady == ready) return;
    m_presenterReady = ready;
    emit presenterReadyChanged();
    if (!ready) decideLater();
}

QString GuestMergePrompt::title() const { return m_confirmingDiscard ? m_confirmTitle : m_title; }
QString GuestMergePrompt::text() const { return m_confirmingDiscard ? m_confirmText : m_text; }
QString GuestMergePrompt::plainText() const { return m_confirmingDiscard ? m_cancel : m_discard; }
QString GuestMergePrompt::filledText() const { return m_confirmingDiscard ? m_confirmDiscard : m_merge; }

QString GuestMergePrompt::textFor(const AppLocalizations &texts, int liveTodoCount) {
    if (liveTodoCount > 0)
        return texts.text(QStringLiteral("accountsMergeTextTodos"),
                          {{QStringLiteral("count"), QString::number(liveTodoCount)}});
    return texts.text(QStringLiteral("accountsMergeTextChanges"));
}

// The texts are copied into members before the suspension, so `texts` need not outlive it.
// questionChanged precedes openChanged, so a dialog that shows itself on open already has this
// question's wording.
QCoro::Task<std::optional<bool>> GuestMergePrompt::ask(int liveTodoCount, const AppLocalizations &texts) {
    if (!m_presenterReady || m_open) co_return std::nullopt;
    m_title = texts.text(QStringLiteral("accountsMergeTitle"));
    m_text = textFor(texts, liveTodoCount);
    m_discard = texts.text(QStringLiteral("accountsMergeDiscard"));
    m_merge = texts.text(QStringLiteral("accountsMergeConfirm"));
    m_confirmTitle = texts.text(QStringLiteral("accountsMergeDiscardTitle"));
    m_confirmText = texts.text(QStringLiteral("accountsMergeDiscardText"));
    m_confirmDiscard = m_discard;
    m_cancel = texts.text(QStringLiteral("commonCancel"));
    m_confirmingDiscard = false;
    emit questionChanged();
    m_open = true;
    emit openChanged();
    const std::optional<bool> merge = co_await qCoro(this, &GuestMergePrompt::answered);
    co_return merge;
}

void GuestMergePrompt::chooseMerge() { finish(true); }

// Discard, cancel, discard leaves the question confirming again, not answered: cancelDiscard()
// resets the count of presses.
void GuestMergePrompt::chooseDiscard() {
    if (!m_open) return;
    if (m_confirmingDiscard) {
        finish(false);
        return;
    }
    m_confirmingDiscard = true;
    emit questionChanged();
}

void GuestMergePrompt::cancelDiscard() {
    if (!m_open || !m_confirmingDiscard) return;
    m_confirmingDiscard = false;
    emit questionChanged();
}

void GuestMergePrompt::decideLater() { finish(std::nullopt); }

// m_open is cleared before any signal, so a dialog that calls decideLater() as it closes returns
// at the guard and cannot replace the choice. answered comes last: the resumed caller finds the
// question closed.
void GuestMergePrompt::finish(std::optional<bool> merge) {
    if (!m_open) return;
    m_open = false;
    m_confirmingDiscard = false;
    emit openChanged();
    emit questionChanged();
    emit answered(merge);
}
