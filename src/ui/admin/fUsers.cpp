#include "fUsers.h"

#include "admin/AdminColumns.h"
#include "admin/dUsers.h"
#include "shell/Validation.h"
#include "ui_fUsers.h"

#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QSignalBlocker>

const TScreenPreamble TFmUsers::Preamble = {"FmUsers", "User Maintenance", "&Users", 20};

TFmUsers::TFmUsers(QWidget *owner)
    : TFmRefBase(owner, std::make_unique<TDmUsers>(), Preamble),
      ui(std::make_unique<Ui::FmUsersClient>())
{
    ui->setupUi(GroupBox1);
    lbUsers = ui->lbUsers;
    LMDDBEdit1 = ui->LMDDBEdit1;
    LMDDBEdit3 = ui->LMDDBEdit3;
    cbRoles = ui->cbRoles;
    LMDDBEdit2 = ui->LMDDBEdit2;
    LMDDBEdit4 = ui->LMDDBEdit4;
    eAuthLevel = ui->eAuthLevel;
    cbSites = ui->cbSites;

    // The password edit is bound to nothing: the stored value is a hash, which is
    // of no use to anyone reading the screen. A typed password is hashed at Save.
    // White whatever the desktop's colours, with dark text so the mask stays legible.
    QPalette white = LMDDBEdit3->palette();
    white.setColor(QPalette::Base, Qt::white);
    white.setColor(QPalette::Text, Qt::black);
    LMDDBEdit3->setPalette(white);
    LMDDBEdit3->setToolTip(tr("Type a new password to change it"));
    connect(LMDDBEdit3, &QLineEdit::textEdited, this, [this](const QString &text) {
        TDmUsers *dm = DmUsers();
        // Without a user on the screen a password would land on whichever row the
        // data set opened on.
        if (!dm || !HasRow() || !lds->CanWrite()) {
            ClearPassword();
            return;
        }
        dm->SetTypedPassword(text);
    });

    // The site is kept with the user for the order report, but not shown here.
    ui->formLayout->setRowVisible(cbSites, false);

    // Like the bound fields, the password takes what the user's rights let it write.
    const auto followRights = [edit = LMDDBEdit3, source = lds] {
        edit->setReadOnly(!source->CanWrite());
    };
    connect(lds, &kit::TDataSource::stateChanged, LMDDBEdit3, followRights);
    connect(lds, &kit::TDataSource::currentChanged, LMDDBEdit3, followRights);
    connect(lds, &kit::TDataSource::writableChanged, LMDDBEdit3, followRights);

    SetUpList(lbUsers, tr("User Name"), LMDDBEdit1);
    BindField(LMDDBEdit1, Col::Users::UserName);
    BindField(cbRoles, Col::Users::RoleId);
    BindField(LMDDBEdit2, Col::Users::Name);
    BindField(LMDDBEdit4, Col::Users::Email);
    BindField(eAuthLevel, Col::Users::AuthorisationLevel);
    BindField(cbSites, Col::Users::SiteId);
    SetFormatLocale(FormatLocale::system());

    TDmUsers *dm = DmUsers();
    TPList roles;
    DM->RoleList(roles, dm->TMain);
    cbRoles->setLookupList(roles, {tr("Role Name")});
    TPList sites;
    DM->SiteList(sites, dm->TMain);
    cbSites->setLookupList(sites, {tr("Site Name")});
    OpenList();
}

TFmUsers::~TFmUsers() = default;

TDmUsers *TFmUsers::DmUsers() const
{
    return static_cast<TDmUsers *>(DataModule());
}

void TFmUsers::SetFormatLocale(const FormatLocale &locale)
{
    eAuthLevel->setFormatLocale(locale);
    eAuthLevel->setDecimals(2);
    eAuthLevel->setDisplayFormat(amountFormat(locale.currencySymbol, 2));
}

bool TFmUsers::ValidateData()
{
    return RunChecks([this] {
        TData *user = lds->DataSet();
        const int field =
            user && user->Active() ? user->FieldIndex(Col::Users::AuthorisationLevel) : -1;
        const QVariant level = field < 0 ? QVariant() : user->CurrentValue(field);
        RequireCondition(level.isValid() && level.toDouble() < 0, this, eAuthLevel,
                         tr("The Authorisation Level cannot be negative: it is the largest "
                            "order total the user may authorise (0 for none)."));
    });
}

bool TFmUsers::SaveChanges()
{
    return ValidateData() && TFmRefBase::SaveChanges();
}

void TFmUsers::ClearPassword()
{
    const QSignalBlocker quiet(LMDDBEdit3);
    LMDDBEdit3->clear();
}

void TFmUsers::LoadEntry(qint64 id)
{
    ClearPassword();
    DmUsers()->LoadUser(id);
}

void TFmUsers::NewEntry()
{
    ClearPassword();
    DmUsers()->NewUser();
}

void TFmUsers::SaveEntry()
{
    DmUsers()->SaveUser();
    ClearPassword();
}

void TFmUsers::CancelEntry()
{
    ClearPassword();
    DmUsers()->CancelUser();
}

void TFmUsers::DeleteEntry()
{
    DmUsers()->DeleteUser();
}
