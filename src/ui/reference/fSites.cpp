#include "fSites.h"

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

    ui->setupUi(GroupBox1);
    SetUpList(ui->lbSites, tr("Site Name"), ui->eName);
    BindField(ui->eName, QStringLiteral("s_name"));
    BindField(ui->eDesc, QStringLiteral("s_desc"));
    BindField(ui->eContactName, QStringLiteral("s_contact_name"));
    BindField(ui->eContactPhone, QStringLiteral("s_contact_phone"));
    BindField(ui->eContactFax, QStringLiteral("s_contact_fax"));
    BindField(ui->eContactEmail, QStringLiteral("s_contact_email"));
    BindField(ui->eContactAddress, QStringLiteral("s_contact_address"));
    OpenList();
}

TFmSites::~TFmSites() = default;

TDmSites *TFmSites::DmSites() const
{
    return static_cast<TDmSites *>(DataModule());
}
