#pragma once

#include <QString>
#include <QTemporaryDir>

// A Firebird server of a test's own on a free loopback port, started with
// scripts/fbserver and stopped again with the object; for the server configurations the
// shared test server does not have.
class LoopbackServer {
public:
    // Extra arguments of "fbserver start" ("--wire-crypt", "disabled").
    explicit LoopbackServer(const QStringList &options = {});
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer &) = delete;
    LoopbackServer &operator=(const LoopbackServer &) = delete;

    // False when the server did not start; problem() then says why.
    bool started() const { return FPort > 0; }
    const QString &problem() const { return FProblem; }
    QString host() const { return QStringLiteral("127.0.0.1"); }
    int port() const { return FPort; }
    QString alias() const { return QStringLiteral("tavtest"); }
    const QString &password() const { return FPassword; }

private:
    QTemporaryDir FRoot;
    int FPort = 0;
    QString FPassword;
    QString FProblem;
};
