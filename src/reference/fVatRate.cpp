/*
 * Sets up the VAT rate maintenance screen on the reference-screen base: titles, help context, then
 * the designer form inside GroupBox1, its code list and its three editors bound to vr_code,
 * vr_desc and vr_rate, and finally the filled list.
 */
#include "fVatRate.h"

#include "dVatRate.h"
#include "ui_fVatRate.h"

#include <QGroupBox>
#include <QLabel>
#include <QMenu>

TFmVatRate::TFmVatRate(QWidget *owner)
    : TFmRefBase(owner, std::make_unique<TDmVatRate>(), QStringLiteral("FmVatRate")),
      ui(std::make_unique<Ui::FmVatRateClient>())
{
    Label1->setText(tr("VAT Code Maintenance"));
    setWindowTitle(Label1->text());
    MainMenu1->setTitle(tr("Vat Rate"));
    setHelpContext(19);

    ui->setupUi(GroupBox1);
    // A rate is a plain multiplier: no currency symbol, and enough decimals for
    // rates such as 0.175.
    ui->eRate->setDisplayFormat(QStringLiteral("0.####"));
    ui->eRate->setDecimals(4);
    SetUpList(ui->lbVatCodes, tr("Vat Code"), ui->eVatCode);
    BindField(ui->eVatCode, QStringLiteral("vr_code"));
    BindField(ui->eVatDesc, QStringLiteral("vr_desc"));
    BindField(ui->eRate, QStringLiteral("vr_rate"));
    OpenList();
}

TFmVatRate::~TFmVatRate() = default;

TDmVatRate *TFmVatRate::DmVatRate() const
{
    // The cast assumes the module is the TDmVatRate handed to the base in the constructor.
    return static_cast<TDmVatRate *>(DataModule());
}
