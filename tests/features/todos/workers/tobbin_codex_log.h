#pragma once

#include "platform/desktop_execution/tobbin_session_mailbox.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QString>
#include <gtest/gtest.h>

// Writes a Codex run's log (the worker's prompt line, then the agent's answer) into the logs folder
// of the mailbox of `session` in the workspace (the root mailbox when empty), modified at `modified`.
// `prompt` and `answer` go into JSON strings as they are: write "\\n" for a line break.
inline void writeCodexLog(const QString &workspace, const QString &session, const QString &name, const QString &prompt,
                          const QString &answer, const QDateTime &modified) {
    const QString mailbox =
        TobbinSessionMailbox::workspaceRoot(workspace) +
        (session.isEmpty() ? QString() : "/sessions/" + TobbinSessionMailbox::encodeSessionSegment(session));
    const QString path = mailbox + "/logs/" + name;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(R"({"type":"prompt","title":"t","content":")" + prompt.toUtf8() +
               R"(","agent_provider":"codex"})"
               "\n"
               R"({"type":"item.completed","item":{"type":"agent_message","text":")" +
               answer.toUtf8() + "\"}}\n");
    file.close();
    // Stamped after closing: the last write would stamp the file again.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(modified, QFileDevice::FileModificationTime));
}
