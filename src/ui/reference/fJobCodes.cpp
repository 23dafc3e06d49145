/*
 * Job code maintenance: this screen supplies its data module, form, list, bound code and
 * description fields, and switch box; the codes base handles listing, editing and the switch.
 */
#include "fJobCodes.h"

#include "reference/ReferenceColumns.h"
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
    BindField(ui->eJobCode, Col::JobCodes::Code);
    BindField(ui->eJobDesc, Col::JobCodes::Desc);
    // Done last, after the list and bindings: it shows the stored setting and lists the codes only
    // while they are switched on.
    OpenCodes(ui->chkUseJobCode);
}

TFmJobCodes::~TFmJobCodes() = default;

TDmJobCodes *TFmJobCodes::DmJobCodes() const
{
    return static_cast<TDmJobCodes *>(DataModule());
}
