#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QTimer>
#include <QtQml/qqmlregistration.h>

// The rules of the tutorial's four pages: which page shows, when it moves on by itself, what the
// button says and does, and finishing once. The view moves its pager when asked (moveRequested) and
// reports back when a move has arrived (moveFinished) or the user swiped (pageChanged).
class OnboardingPageModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    // The page shown, 0 to 3.
    Q_PROPERTY(int currentPage READ currentPage NOTIFY currentPageChanged)
    Q_PROPERTY(int pageCount READ pageCount CONSTANT)
    // Nothing moves by itself, and the button jumps without animation.
    Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion NOTIFY reduceMotionChanged)
    // The wait before the tutorial moves on by itself, in ms (4000).
    Q_PROPERTY(
        int autoAdvanceInterval READ autoAdvanceInterval WRITE setAutoAdvanceInterval NOTIFY autoAdvanceIntervalChanged)
    // Finishing asks how the user means to use the supervisor (the start-up tutorial does; the
    // drawer's replay does not).
    Q_PROPERTY(bool asksUsage READ asksUsage WRITE setAsksUsage NOTIFY asksUsageChanged)
    // Set from the first finish on; pages no longer change.
    Q_PROPERTY(bool finishing READ finishing NOTIFY finishingChanged)
    // The auto-advance timer runs.
    Q_PROPERTY(bool autoAdvancePending READ autoAdvancePending NOTIFY autoAdvancePendingChanged)

public:
    static constexpr int kPageCount = 4;
    static constexpr int kMoveMs = 320;

    explicit OnboardingPageModel(QObject *parent = nullptr);

    int currentPage() const { return m_current; }
    int pageCount() const { return kPageCount; }
    bool reduceMotion() const { return m_reduceMotion; }
    void setReduceMotion(bool value);
    int autoAdvanceInterval() const { return m_timer.interval(); }
    void setAutoAdvanceInterval(int ms);
    bool asksUsage() const { return m_asksUsage; }
    void setAsksUsage(bool value);
    bool finishing() const { return m_finishing; }
    bool autoAdvancePending() const { return m_timer.isActive(); }

    // Starts the first wait.
    Q_INVOKABLE void start();
    // "Continue" on pages 0 to 2, finish on the last.
    Q_INVOKABLE void primaryPressed();
    Q_INVOKABLE void goToPage(int index);
    // The user swiped to a page, or an animation arrived there.
    Q_INVOKABLE void pageChanged(int index);
    // The pager's move has ended; the next wait starts from here.
    Q_INVOKABLE void moveFinished();
    // The usage sheet's answer: "delegate", "record", or "" for none.
    Q_INVOKABLE void usageAnswered(const QString &name);

signals:
    void currentPageChanged();
    void reduceMotionChanged();
    void autoAdvanceIntervalChanged();
    void asksUsageChanged();
    void finishingChanged();
    void autoAdvancePendingChanged();
    // Move the pager to `index`, animated over 320 ms (ease-out cubic) or at once.
    void moveRequested(int index, bool animated);
    // Show the usage sheet.
    void usageRequested();
    // The usage choice to store (only when asked), then the tutorial is done.
    void usageChosen(const QString &name);
    void finished();

private:
    void restartAutoAdvance();
    void stopAutoAdvance();
    void finish();

    QTimer m_timer;
    int m_current = 0;
    bool m_reduceMotion = false;
    bool m_asksUsage = true;
    bool m_finishing = false;
    bool m_usageAnswered = false;
};
