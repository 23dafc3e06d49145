#include "fError.h"

#include "ui_fError.h"

#include "data/cConfig.h"
#include "kit/Colours.h"
#include "kit/ExceptionReporter.h"
#include "kit/FileManager.h"

#include <QDesktopServices>
#include <QLayout>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QUrl>

TFmError::TFmError(QWidget *parent, const QString &logFailure)
    : TFmBaseDiag(parent), ui(std::make_unique<Ui::FmErrorClient>())
{
    setObjectName(QStringLiteral("FmError"));
    ui->setupUi(Body);
    setWindowTitle(tr("Unexpected Error."));
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    lLog = ui->lLog;
    lSupport = ui->lSupport;

    const int iconSize = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    ui->Image1->setPixmap(
        style()->standardIcon(QStyle::SP_MessageBoxCritical, nullptr, this).pixmap(iconSize));
    QFont heading = ui->Label1->font();
    heading.setBold(true);
    heading.setPointSizeF(heading.pointSizeF() * 1.4);
    ui->Label1->setFont(heading);

    // Drawn as a link in the palette's link colour: blue on a light desktop, a light
    // blue that still reads on a dark one.
    QPalette link = lLog->palette();
    link.setColor(QPalette::WindowText,
                  kit::readableOn(link.color(QPalette::Link), link.color(QPalette::Window)));
    lLog->setPalette(link);
    QFont underlined = lLog->font();
    underlined.setUnderline(true);
    lLog->setFont(underlined);
    lLog->setText(kit::ExceptionReporter::LogFileName());
    lLog->installEventFilter(this);
    lLogFailure = ui->lLogFailure;
    if (!logFailure.isEmpty()) {
        // Saying "was saved" here would send support looking for a report that is not there.
        ui->Label2->setText(
            tr("An expected error has occured in Tavermoss. The error could not be saved to:"));
        lLogFailure->setText(tr("The log could not be written: %1").arg(logFailure));
        lLogFailure->setVisible(true);
        ui->Label4->setText(tr("ticket and say what you were doing when the error came."));
    }
    // The blank after the link keeps "support" and "ticket" apart.
    lSupport->setText(
        QStringLiteral("<a href=\"%1\">support</a>&nbsp;").arg(SupportUrl().toHtmlEscaped()));
    connect(lSupport, &QLabel::linkActivated, this, &TFmError::SupportClick);

    // Ok alone: the dialog asks nothing. Escape closes it as well.
    bCancel->hide();
}

TFmError::~TFmError() = default;

QString TFmError::SupportUrl()
{
    const QString url = Config().ReadSetting(QStringLiteral("SupportUrl")).trimmed();
    return url.isEmpty() ? QString::fromLatin1(DefaultSupportUrl) : url;
}

void TFmError::lLogClick()
{
    kit::FileManager::ShowFile(lLog->text());
}

void TFmError::SupportClick()
{
    QDesktopServices::openUrl(QUrl(SupportUrl()));
}

bool TFmError::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == lLog && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton &&
        lLog->rect().contains(static_cast<QMouseEvent *>(event)->position().toPoint())) {
        lLogClick();
        return true;
    }
    return TFmBaseDiag::eventFilter(watched, event);
}
