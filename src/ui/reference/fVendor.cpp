/*
 * Builds the vendor maintenance screen on the reference-screen base, binding name, address,
 * phones, faxes, contacts and accounts code, and guards the save. SaveChanges asks the data module
 * for an existing vendor whose name the current one may duplicate. If there is one, it warns and
 * asks before handing on to the base save.
 */
#include "fVendor.h"

#include "base/Seam.h"
#include "reference/ReferenceColumns.h"
#include "reference/VendorName.h"
#include "reference/dVendor.h"
#include "ui_fVendor.h"

#include <QGroupBox>
#include <QLabel>
#include <QMenu>

const TScreenPreamble TFmVendor::Preamble = {"FmVendor", "Vendor Maintenance", "&Vendors", 16};

TFmVendor::TFmVendor(QWidget *owner)
    : TFmRefBase(owner, std::make_unique<TDmVendor>(), Preamble),
      ui(std::make_unique<Ui::FmVendorClient>())
{
    ui->setupUi(GroupBox1);
    SetUpList(ui->lbVendors, tr("Vendor Name"), ui->eVendorName);
    BindField(ui->eVendorName, Col::Vendors::Name);
    BindField(ui->eAddress, Col::Vendors::Address);
    BindField(ui->ePhone1, Col::Vendors::Phone1);
    BindField(ui->ePhone2, Col::Vendors::Phone2);
    BindField(ui->eFax1, Col::Vendors::Fax1);
    BindField(ui->eFax2, Col::Vendors::Fax2);
    BindField(ui->eContactName1, Col::Vendors::ContactName1);
    BindField(ui->eContactName2, Col::Vendors::ContactName2);
    BindField(ui->eVendorCode, Col::Vendors::CfacsCode);
    OpenList();
}

TFmVendor::~TFmVendor() = default;

TDmVendor *TFmVendor::DmVendor() const
{
    return static_cast<TDmVendor *>(DataModule());
}

bool TFmVendor::SaveChanges()
{
    // With no data module the duplicate check is skipped and the base save decides.
    if (TDmVendor *dm = DmVendor()) {
        // An empty string means no likely duplicate, so the save goes straight through.
        const QString existing = dm->PossibleDuplicateOf();
        if (!existing.isEmpty()) {
            const QString text =
                vendorname::PossibleDuplicateText(existing) +
                tr(".\nSave \"%1\" as a vendor of its own?").arg(dm->Vendor.VendorName());
            // Any answer other than Yes cancels the save.
            if (kit::Seam::instance().message(kit::MsgType::Warning, text,
                                              kit::MsgButton::Yes | kit::MsgButton::No) !=
                kit::MsgButton::Yes) {
                // Nothing saved; the name stays as typed, to be changed or kept.
                ui->eVendorName->setFocus();
                return false;
            }
        }
    }
    // Reached when there is no duplicate, or when the user answered Yes.
    return TFmRefBase::SaveChanges();
}
