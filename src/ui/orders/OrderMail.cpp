#include "OrderMail.h"

#include "base/Failure.h"
#include "base/Seam.h"
#include "base/TerminationSignals.h"
#include "fRepPO.h"
#include "orders/dOrder.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

QString TOrderMail::AttachmentPath()
{
    // A folder of this user's only: the file holds the order's details.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::TempLocation) +
                           QStringLiteral("/tavermoss-mail-") +
                           qEnvironmentVariable("USER", QStringLiteral("user"));
    QDir().mkpath(folder);
    QFile::setPermissions(folder,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9_-]"));
    QString number = FDm.Order().OrderNumber();
    number.replace(unsafe, QStringLiteral("_"));
    if (number.isEmpty())
        number = QString::number(FDm.Order().Id());
    return QDir(folder).filePath(QStringLiteral("Purchase Order %1.pdf").arg(number));
}

namespace {

// What xdg-utils' exit codes mean, for the message when the mail program gives up.
QString exitMeaning(int code)
{
    switch (code) {
    case 1:
        return QObject::tr("it did not understand its arguments");
    case 2:
        return QObject::tr("the attachment was not found");
    case 3:
        return QObject::tr("no mail program is set up on this desktop");
    case 4:
        return QObject::tr("the mail program refused to open");
    default:
        return QObject::tr("it ended with exit code %1").arg(code);
    }
}

void sayMailNotOpened(const QString &why, const QString &file)
{
    kit::showError(QObject::tr("The mail program could not be opened: %1.\n"
                               "The order was written to\n%2\n"
                               "Attach that file to a mail yourself.")
                       .arg(why, file));
}

// Starts xdg-email and says why when it cannot start or gives up. It is watched, not
// waited for: with some mail programs it returns only when the mail window closes. The
// process object is never owned by a window, so one still running when Tavermoss ends
// is left running instead of being killed with it.
void startMailProgram(const QStringList &arguments, const QString &file)
{
    auto *process = new QProcess;
    process->setProcessChannelMode(QProcess::ForwardedOutputChannel);
    process->setChildProcessModifier([] { TerminationSignals::unblockInChild(); });
    QObject::connect(process, &QProcess::errorOccurred, [process, file](QProcess::ProcessError e) {
        if (e != QProcess::FailedToStart)
            return;
        sayMailNotOpened(QObject::tr("xdg-email (from xdg-utils) was not found or could not be "
                                     "started"),
                         file);
        process->deleteLater();
    });
    QObject::connect(
        process, &QProcess::finished, [process, file](int code, QProcess::ExitStatus status) {
            process->deleteLater();
            if (status == QProcess::NormalExit && code == 0)
                return;
            QString why = status == QProcess::NormalExit
                              ? QObject::tr("xdg-email says %1").arg(exitMeaning(code))
                              : QObject::tr("xdg-email stopped unexpectedly");
            const QString said = QString::fromLocal8Bit(process->readAllStandardError()).trimmed();
            if (!said.isEmpty())
                why += QStringLiteral(" (") + said.left(300) + u')';
            sayMailNotOpened(why, file);
        });
    process->start(QStringLiteral("xdg-email"), arguments);
}

} // namespace

bool TOrderMail::Send()
{
    const QString subject = FDm.AuthorisationRequestSubject();
    const QString body = FDm.AuthorisationRequestBody();
    const QString file = AttachmentPath();
    {
        TFmRepPO report;
        report.Prepare(int(FDm.Order().Id()), FDm.TMain);
        report.PrintToPdf(file);
    }
    startMailProgram({QStringLiteral("--utf8"), QStringLiteral("--subject"), subject,
                      QStringLiteral("--body"), body, QStringLiteral("--attach"), file},
                     file);
    return true;
}
