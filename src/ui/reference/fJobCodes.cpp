#include "fJobCodes.h"

#include "reference/dCodes.h"
#include "ui_fJobCodes.h"

#include <QGroupBox>
#include <QLabel>
#include <QMenu>

TFmJobCodes::TFmJobCodes(QWidget *owner)
    : TFmCodesBase(owner, std::make_unique<TDmJobCodes>(), QStringLiteral("FmJobCodes")),
      ui(std::make_unique<Ui::FmJobCodesClient>())
{
    Label1->setText(tr("Job Code Maintenance"));
    setWindowTitle(Label1->text());
    MainMenu1->setTitle(tr("Job Codes"));
    setHelpContext(18);

    ui->setupUi(GroupBox1);
    SetUpList(ui->lbJobCodes, tr("Job Code"), ui->eJobCode);
    BindField(ui->eJobCode, QStringLiteral("jc_code"));
    BindField(ui->eJobDesc, QStringLiteral("jc_desc"));
    OpenCodes(ui->chkUseJobCode);
}

TFmJobCodes::~TFmJobCodes() = default;

TDmJobCodes *TFmJobCodes::DmJobCodes() const
{
    return static_cast<TDmJobCodes *>(DataModule());
}
