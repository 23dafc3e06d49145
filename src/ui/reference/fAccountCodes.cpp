#include "fAccountCodes.h"

#include "reference/dCodes.h"
#include "ui_fAccountCodes.h"

#include <QGroupBox>
#include <QLabel>
#include <QMenu>

TFmAccountCodes::TFmAccountCodes(QWidget *owner)
    : TFmCodesBase(owner, std::make_unique<TDmAccountCodes>(), QStringLiteral("FmAccountCodes")),
      ui(std::make_unique<Ui::FmAccountCodesClient>())
{
    Label1->setText(tr("Account Code Maintenance"));
    setWindowTitle(Label1->text());
    MainMenu1->setTitle(tr("Account Codes"));
    setHelpContext(17);

    ui->setupUi(GroupBox1);
    SetUpList(ui->lbAccountCodes, tr("Account Codes"), ui->eAccountCode);
    BindField(ui->eAccountCode, QStringLiteral("ac_code"));
    BindField(ui->eAccountDesc, QStringLiteral("ac_desc"));
    OpenCodes(ui->chkUseAccCode);
}

TFmAccountCodes::~TFmAccountCodes() = default;

TDmAccountCodes *TFmAccountCodes::DmAccountCodes() const
{
    return static_cast<TDmAccountCodes *>(DataModule());
}
