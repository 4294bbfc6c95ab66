#pragma once

#include "core/app_typography.h"

#include <QtCore/QStringList>
#include <memory>

class QThread;

// Looks the first screen's fonts up on a thread of its own while the window is still being made.
// The font database's families and the fallback fonts fontconfig picks per script (the CJK ones
// above all) are shared by every thread, so the UI thread's first texts find them ready instead of
// paying for them before the first frame. Font engines are not: each thread loads its own, so the
// thread loads no more of them than its lookups need. Dropping it waits for the thread.
class FontWarmUp {
public:
    // spec: the theme's font; the thread names the families the theme's fonts will.
    explicit FontWarmUp(AppFontSpec spec);
    ~FontWarmUp();
    FontWarmUp(const FontWarmUp &) = delete;
    FontWarmUp &operator=(const FontWarmUp &) = delete;

    // What the thread lays out: Latin, digits, and common CJK characters and punctuation.
    static QStringList sampleTexts();
    // Lays the sample texts out in one of the theme's sizes; what the thread runs.
    static void warm(const AppFontSpec &spec);

private:
    std::unique_ptr<QThread> m_thread;
};
