/*
 * Starts a private database server by running scripts/fbserver through bash on a port the kernel
 * hands out, with its files in a temporary folder, and reads back the password the script prints.
 * FPort stays 0 unless the start succeeded, and both started() and the destructor go by it. The
 * destructor runs the same script with "stop" on the same folder.
 */
#include "LoopbackServer.h"

#include <QProcess>
#include <QRegularExpression>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

const QString Script = QStringLiteral(TAVERMOSS_TEST_SOURCE "/../scripts/fbserver");

// A port nobody listens on now: the one the system gives a socket bound to port 0.
int freePort()
{
    // Binding to port 0 makes the kernel pick an unused port, which getsockname then reads; the
    // socket is closed so the server can bind that port itself.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

} // namespace

LoopbackServer::LoopbackServer(const QStringList &options)
{
    const int port = freePort();
    // freePort gives 0 when the socket, bind or getsockname fails.
    if (!FRoot.isValid() || port <= 0) {
        FProblem = QStringLiteral("no folder or no free port for a private server");
        return;
    }
    QProcess start;
    start.start(QStringLiteral("bash"),
                QStringList{Script, QStringLiteral("start"), FRoot.filePath(QStringLiteral("fb")),
                            QString::number(port)} +
                    options);
    // A timeout after 60 seconds or a nonzero exit leaves FPort at 0, so started() is false and
    // problem() holds the script's stderr.
    if (!start.waitForFinished(60000) || start.exitCode() != 0) {
        FProblem = QString::fromUtf8(start.readAllStandardError());
        return;
    }
    const QString out = QString::fromUtf8(start.readAllStandardOutput());
    // With no such line in the output, captured(1) is empty: the server counts as started, with an
    // empty password.
    const QRegularExpressionMatch password =
        QRegularExpression(QStringLiteral("TAVERMOSS_TEST_PASSWORD=(\\S+)")).match(out);
    FPassword = password.captured(1);
    FPort = port;
}

LoopbackServer::~LoopbackServer()
{
    // A server that never started has nothing to stop.
    if (FPort <= 0)
        return;
    QProcess stop;
    stop.start(QStringLiteral("bash"),
               {Script, QStringLiteral("stop"), FRoot.filePath(QStringLiteral("fb"))});
    stop.waitForFinished(60000);
}
