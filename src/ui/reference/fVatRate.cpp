/*
 * Builds the VAT code maintenance screen on the reference-screen base and adds a check before
 * saving. The constructor sets the rate editor's format and precision, binds code, description and
 * rate, and opens the list. SaveChanges runs RateConfirmed first and calls the base save only when
 * it passes.
 */
#include "fVatRate.h"

#include "reference/ReferenceColumns.h"
#include "reference/dVatRate.h"
#include "ui_fVatRate.h"

#include "base/Seam.h"

#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QMenu>

const TScreenPreamble TFmVatRate::Preamble = {"FmVatRate", "VAT Code Maintenance", "&Vat Rate", 19};

TFmVatRate::TFmVatRate(QWidget *owner)
    : TFmRefBase(owner, std::make_unique<TDmVatRate>(), Preamble),
      ui(std::make_unique<Ui::FmVatRateClient>())
{
    ui->setupUi(GroupBox1);
    // A rate is a plain multiplier: no currency symbol, and enough decimals for
    // rates such as 0.08875 (8.875 %).
    ui->eRate->setDisplayFormat(QStringLiteral("0.######"));
    ui->eRate->setDecimals(RateDecimals);
    SetUpList(ui->lbVatCodes, tr("Vat Code"), ui->eVatCode);
    BindField(ui->eVatCode, Col::VatRates::Code);
    BindField(ui->eVatDesc, Col::VatRates::Desc);
    BindField(ui->eRate, Col::VatRates::Rate);
    OpenList();
}

TFmVatRate::~TFmVatRate() = default;

TDmVatRate *TFmVatRate::DmVatRate() const
{
    return static_cast<TDmVatRate *>(DataModule());
}

bool TFmVatRate::RateConfirmed()
{
    TDmVatRate *dm = DmVatRate();
    // There is nothing to check once the screen is closed or while the record is not being edited.
    if (!dm || !dm->VatRate.IsEditing())
        return true;
    const TField rate = dm->VatRate.Data()->FieldByName(Col::VatRates::Rate);
    // An empty rate and any rate up to 1 pass at once; 0.2 passes, while 20 reaches the question
    // below and is shown as 20 and 2000 %.
    if (rate.IsNull() || rate.AsFloat() <= 1.0)
        return true;
    const QLocale locale;
    // 'g' with enough digits shows the rate as typed (six decimals at most) without
    // trailing zeros.
    if (kit::confirmYesNo(tr("A rate is a fraction of the net amount: 0.2 is 20 %.\n"
                             "Save the rate %1, which is %2 %?")
                              .arg(locale.toString(rate.AsFloat(), 'g', 15),
                                   locale.toString(rate.AsFloat() * 100.0, 'g', 15))))
        return true;
    // On No, the rate editor takes focus for correction, and false stops the save.
    ui->eRate->setFocus();
    return false;
}

bool TFmVatRate::SaveChanges()
{
    // Short-circuit: the base save runs only after RateConfirmed returns true.
    return RateConfirmed() && TFmRefBase::SaveChanges();
}
