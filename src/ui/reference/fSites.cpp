/*
 * Builds the sites maintenance screen on the shared reference-screen base. The constructor hands
 * the base a new sites data module and lays the generated form into GroupBox1. It then ties the
 * site list and each edit to its column and opens the list.
 */
#include "fSites.h"

#include "reference/ReferenceColumns.h"
#include "reference/dSites.h"
#include "ui_fSites.h"

#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QToolButton>

const TScreenPreamble TFmSites::Preamble = {"FmSites", "Sites Maintenance", nullptr, 0};

TFmSites::TFmSites(QWidget *owner)
    : TFmRefBase(owner, std::make_unique<TDmSites>(), Preamble),
      ui(std::make_unique<Ui::FmSitesClient>())
{
    // No help topic: the button that would open none is not offered.
    if (auto *help = qobject_cast<QAction *>(bHelp->property("toolbarAction").value<QObject *>()))
        help->setVisible(false);

    // setupUi creates the form's widgets, so it must run before SetUpList and BindField use them;
    // OpenList comes last, with every field already bound.
    ui->setupUi(GroupBox1);
    SetUpList(ui->lbSites, tr("Site Name"), ui->eName);
    BindField(ui->eName, Col::Sites::Name);
    BindField(ui->eDesc, Col::Sites::Desc);
    BindField(ui->eContactName, Col::Sites::ContactName);
    BindField(ui->eContactPhone, Col::Sites::ContactPhone);
    BindField(ui->eContactFax, Col::Sites::ContactFax);
    BindField(ui->eContactEmail, Col::Sites::ContactEmail);
    BindField(ui->eContactAddress, Col::Sites::ContactAddress);
    OpenList();
}

TFmSites::~TFmSites() = default;

TDmSites *TFmSites::DmSites() const
{
    // DataModule() is the module the constructor handed in as a TDmSites, so the downcast holds,
    // and a null pointer passes through as null.
    return static_cast<TDmSites *>(DataModule());
}
