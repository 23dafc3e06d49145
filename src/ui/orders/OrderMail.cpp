#include "OrderMail.h"

#include "base/Failure.h"
#include "base/Seam.h"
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
    const QStringList arguments{QStringLiteral("--utf8"),
                                QStringLiteral("--subject"),
                                subject,
                                QStringLiteral("--body"),
                                body,
                                QStringLiteral("--attach"),
                                file};
    if (!QProcess::startDetached(QStringLiteral("xdg-email"), arguments)) {
        kit::showError(QObject::tr("The mail program could not be started (xdg-email, from "
                                   "xdg-utils). The order was written to\n%1")
                           .arg(file));
        return false;
    }
    return true;
}
