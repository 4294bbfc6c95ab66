#pragma once

class QQmlEngine;

// Readies the engine that builds the app's window: the QML modules at qrc:/<URI as a path>, where
// Qt 6.4 does not look by itself, and no file selector. A QQmlApplicationEngine installs one, and it
// looks for "+variant" folders beside every URL a page resolves (each Loader's source, on every
// card of a list), some tens of resource lookups each time: about a fifth of the UI work of opening
// a long list. The app ships no variants.
void prepareQmlEngine(QQmlEngine &engine);
