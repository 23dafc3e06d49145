/*
 * Account code maintenance: this screen supplies its data module, form, list, bound code and
 * description fields, and switch box, and the codes base does the rest.
 */
#include "fAccountCodes.h"

#include "reference/ReferenceColumns.h"
#include "reference/dCodes.h"
#include "ui_fAccountCodes.h"

#include <QGroupBox>
#include <QLabel>
#include <QMenu>

const TScreenPreamble TFmAccountCodes::Preamble = {"FmAccountCodes", "Account Code Maintenance",
                                                   "A&ccount Codes", 17};

TFmAccountCodes::TFmAccountCodes(QWidget *owner)
    : TFmCodesBase(owner, std::make_unique<TDmAccountCodes>(), Preamble),
      ui(std::make_unique<Ui::FmAccountCodesClient>())
{
    ui->setupUi(GroupBox1);
    SetUpList(ui->lbAccountCodes, tr("Account Codes"), ui->eAccountCode);
    BindField(ui->eAccountCode, Col::AccountCodes::Code);
    BindField(ui->eAccountDesc, Col::AccountCodes::Desc);
    // Done last, once the list and bindings exist: it shows the stored switch setting and lists
    // the codes only while it is on.
    OpenCodes(ui->chkUseAccCode);
}

TFmAccountCodes::~TFmAccountCodes() = default;

TDmAccountCodes *TFmAccountCodes::DmAccountCodes() const
{
    return static_cast<TDmAccountCodes *>(DataModule());
}
