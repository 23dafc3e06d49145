#include "fJobCodes.h"

#include "reference/dCodes.h"
#include "ui_fJobCodes.h"

#include <QGroupBox>
#include <QLabel>
#include <QMenu>

const TScreenPreamble TFmJobCodes::Preamble = {"FmJobCodes", "Job Code Maintenance", "&Job Codes",
                                               18};

TFmJobCodes::TFmJobCodes(QWidget *owner)
    : TFmCodesBase(owner, std::make_unique<TDmJobCodes>(), Preamble),
      ui(std::make_unique<Ui::FmJobCodesClient>())
{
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
