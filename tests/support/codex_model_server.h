#pragma once

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtHttpServer/QAbstractHttpServer>

class QTcpSocket;

// A model server for the real Codex agent, over HTTP on loopback: it answers `POST /v1/responses`
// (the API Codex speaks to a provider with `wire_api = "responses"`) with the server-sent events
// Codex reads. Each request plays the scenario its prompt (the last user message) names as
// "scenario:<name>":
// - markdown (also without a name): a markdown answer naming the round, the number of prompts in
//   the thread so far (2 for a resumed thread's second prompt);
// - command: a call of Codex's shell tool that writes kMadeFile, then, once the next request
//   carries the command's output, an answer;
// - failed: the turn fails (`response.failed`); http500, http429: the request fails with that
//   status;
// - long: a markdown answer of about 20 KB;
// - chinese: a Chinese answer;
// - silent: the request is taken and never answered;
// - sleep: a call of the shell tool that writes kSleepMarker, leaves a process of 301 s to init (as a
//   command that starts a server in the background does) and sleeps for 300 s; the request that
//   brings its output back (Codex hands back after about 10 s) is never answered.
class CodexModelServer : public QAbstractHttpServer {
    Q_OBJECT
public:
    // What one request asked for.
    struct Request {
        QString scenario;
        QString model;
        QString prompt;           // the last user message's text
        int prompts = 0;          // user messages naming a scenario: the thread's prompts so far
        bool carriesCommandOutput = false;  // the output of a shell call comes back in it
        QString commandOutput;
    };

    static inline const QString kMadeFile = QStringLiteral("made-by-codex.txt");
    static inline const QString kMadeText = QStringLiteral("written through the shell tool");
    static inline const QString kSleepMarker = QStringLiteral("long-command.started");
    static inline const QString kFailedTurnMessage = QStringLiteral("The scripted model failed this turn.");

    explicit CodexModelServer(QObject *parent = nullptr);
    ~CodexModelServer() override;

    // Listens on 127.0.0.1 on a free port; answers the port.
    quint16 start();
    QString baseUrl() const;  // "http://127.0.0.1:<port>/v1"
    // A CODEX_HOME config.toml for a provider "local" at this server whose key is in `envKey`.
    QString configToml(const QString &model, const QString &envKey) const;

    const QList<Request> &requests() const { return m_requests; }
    int silentRequests() const;

    // The answers, as the agent's final message carries them.
    static QString markdownAnswer(int round);
    static QString commandAnswer();
    static QString longAnswer();
    static QString chineseAnswer();

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    quint16 m_port = 0;
    QList<Request> m_requests;
};
