#pragma once

#include "core/app_typography.h"

#include <QtCore/QObject>
#include <QtCore/QStringList>
#include <QtGui/QFont>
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

// Loads the UI thread's own font engines for the first screen's fonts, one font per turn of the
// event loop, while the thread waits for the window's types and the GL driver: loaded as the window
// is made, each is a fontconfig match and a face opened (about 1 ms), on the way to the first frame.
// Stops when the window's making begins; what it did not reach, the making loads.
class UiFontEngineWarmUp : public QObject {
public:
    struct Request {
        QFont font;
        bool han = false;  // also the face that draws Han characters in it
    };
    explicit UiFontEngineWarmUp(QObject *parent = nullptr) : QObject(parent) {}
    // The fonts the home page's texts and icons ask for, at the theme's family and scale as they
    // stand. Chinese texts use the Han face at every size; English ones seldom but in the body font.
    static QList<Request> firstScreenFonts(bool chinese);
    // Once: both the driver's start and the settings' arrival may ask, whichever comes last.
    void start(QList<Request> requests);
    void stop() { m_requests.clear(); }

private:
    void next();
    QList<Request> m_requests;
    bool m_started = false;
};
