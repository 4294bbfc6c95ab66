/*
 * Runs a paged tutorial that moves on by a one-shot timer, the button or a swipe, and ends once.
 * Going to a page stops the wait and asks the view to move; the next wait starts only after the
 * view reports arrival, so the time spent animating is not counted. Once finishing is set, every
 * path that could change the page returns early.
 */
#include "features/onboarding/onboarding_page_model.h"

OnboardingPageModel::OnboardingPageModel(QObject *parent) : QObject(parent) {
    m_timer.setSingleShot(true);
    m_timer.setInterval(4000);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        // A single-shot timer is already inactive when it fires, so stopAutoAdvance() would return
        // without a signal; the pending change is announced here instead.
        emit autoAdvancePendingChanged();
        if (!m_finishing) goToPage(m_current + 1);
    });
}

void OnboardingPageModel::setReduceMotion(bool value) {
    if (m_reduceMotion == value) return;
    m_reduceMotion = value;
    emit reduceMotionChanged();
    if (m_reduceMotion) stopAutoAdvance();
}

void OnboardingPageModel::setAutoAdvanceInterval(int ms) {
    if (m_timer.interval() == ms) return;
    // QTimer restarts an active timer when its interval changes, so a wait under way begins again
    // with the new length.
    m_timer.setInterval(ms);
    emit autoAdvanceIntervalChanged();
}

void OnboardingPageModel::setAsksUsage(bool value) {
    if (m_asksUsage == value) return;
    m_asksUsage = value;
    emit asksUsageChanged();
}

void OnboardingPageModel::start() { restartAutoAdvance(); }

void OnboardingPageModel::stopAutoAdvance() {
    if (!m_timer.isActive()) return;
    m_timer.stop();
    emit autoAdvancePendingChanged();
}

// Only before the last page, and never with reduce motion: the tutorial stops on the last page and
// waits for the button there.
void OnboardingPageModel::restartAutoAdvance() {
    stopAutoAdvance();
    if (m_finishing || m_current >= kPageCount - 1 || m_reduceMotion) return;
    m_timer.start();
    emit autoAdvancePendingChanged();
}

void OnboardingPageModel::primaryPressed() {
    if (m_finishing) return;
    if (m_current < kPageCount - 1) {
        goToPage(m_current + 1);
    } else {
        finish();
    }
}

void OnboardingPageModel::goToPage(int index) {
    if (m_finishing || index < 0 || index >= kPageCount) return;
    stopAutoAdvance();
    if (m_current != index) {
        m_current = index;
        emit currentPageChanged();
    }
    // m_current is set before this signal, so a pageChanged(index) sent back by the view matches
    // it and is ignored.
    emit moveRequested(index, !m_reduceMotion);
    // Without an animation the move has already arrived.
    if (m_reduceMotion) moveFinished();
}

void OnboardingPageModel::pageChanged(int index) {
    if (m_finishing || index == m_current || index < 0 || index >= kPageCount) return;
    m_current = index;
    emit currentPageChanged();
    restartAutoAdvance();
}

void OnboardingPageModel::moveFinished() {
    if (!m_finishing) restartAutoAdvance();
}

void OnboardingPageModel::finish() {
    // Set before any signal, so a handler that calls back into the model cannot change the page or
    // finish a second time.
    m_finishing = true;
    emit finishingChanged();
    stopAutoAdvance();
    if (m_asksUsage) {
        emit usageRequested();
    } else {
        emit finished();
    }
}

void OnboardingPageModel::usageAnswered(const QString &name) {
    // Only the first answer after finish() counts; a repeated one would emit finished() again.
    if (!m_finishing || !m_asksUsage || m_usageAnswered) return;
    m_usageAnswered = true;
    emit usageChosen(name);
    emit finished();
}
