#pragma once

#include <QtCore/QObject>
#include <QtQml/qqmlregistration.h>

// The pages and sheets a screen can ask the window for. Screens name them by these values and
// never by file; only the window knows which component each one is and what it is given.
class AppPage : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("AppPage only names the window's pages")

public:
    enum Kind {
        Account,
        Mailbox,
        TobbinSettings,
        Appearance,
        Tutorial,
        About,
        Settings,
        ListDetail,
        Search,
        Library,
        Calendar,
        ListEditor,
        SharePreview,
        SignIn,
    };
    Q_ENUM(Kind)
};
