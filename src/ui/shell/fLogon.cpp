#include "fLogon.h"

#include "base/Seam.h"
#include "data/cConfig.h"
#include "data/cUser.h"
#include "data/data.h"
#include "kit/DialogRunner.h"
#include "kit/Help.h"
#include "ui_fLogon.h"

#include <QEvent>
#include <QTimer>

namespace {

const int LogonHelpContext = 24;
const int MaxAttempts = 3;

} // namespace

TFmLogon::TFmLogon(QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::TFmLogon>()), TMain(DM->DB)
{
    ui->setupUi(this);
    // The hint panel belongs to the first-logon dialog only.
    ui->GroupBox1->hide();
    // Logon offers no help: the button and its topic stay hidden.
    ui->Button1->hide();

    TMain.start();
    FUser = std::make_unique<TUser>(this, DM->Context(&TMain));

    connect(ui->eUserName, &QLineEdit::textChanged, this, &TFmLogon::UserOrPasswordChanged);
    connect(ui->ePassword, &QLineEdit::textChanged, this, &TFmLogon::UserOrPasswordChanged);
    connect(ui->bOK, &QPushButton::clicked, this, &TFmLogon::bOKClick);
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->Button1, &QPushButton::clicked, this, &TFmLogon::Button1Click);

    const QString lastLogin = Config().LastLogin();
    ui->eUserName->setText(lastLogin.isEmpty() ? QStringLiteral("Super") : lastLogin);
    ui->eUserName->installEventFilter(this);
    // Left unplaced, the dialog is centred when shown.
    adjustSize();
}

// FUser goes first: its data set must be closed before TMain rolls back, which
// TMain does as it is destroyed, so nothing uncommitted of the dialog survives.
TFmLogon::~TFmLogon()
{
    FUser.reset();
}

bool TFmLogon::eventFilter(QObject *watched, QEvent *event)
{
    // The proposed name is most often replaced as a whole, however the field is
    // entered; the selection waits for the click that focused it to be handled.
    if (watched == ui->eUserName && event->type() == QEvent::FocusIn &&
        !ui->eUserName->text().isEmpty())
        QTimer::singleShot(0, ui->eUserName, &QLineEdit::selectAll);
    return QDialog::eventFilter(watched, event);
}

void TFmLogon::UserOrPasswordChanged()
{
    ui->bOK->setEnabled(!ui->eUserName->text().isEmpty() || !ui->ePassword->text().isEmpty());
}

void TFmLogon::bOKClick()
{
    const QString userName = ui->eUserName->text();
    const QString password = ui->ePassword->text();
    FCredentialsValid = FUser->CheckLogon(userName, password);
    if (!FCredentialsValid) {
        kit::showError(tr("Invalid Username and Password. Please Try again."));
        if (++FAttempts >= MaxAttempts)
            reject();
        return;
    }
    FLoggedOnUserId = FUser->VerifiedUserId();
    Config().SetLastLogin(userName);

    bool store = false;
    // A password an older database kept as plain text is replaced by its hash
    // the first time it is used, so it stays readable no longer than needed.
    if (FUser->PlainPasswordFound()) {
        FUser->SetPassword(FLoggedOnUserId, password);
        store = true;
    }
    const QString newPassword = ui->eNewPassword->text();
    if (!newPassword.isEmpty() && newPassword == ui->eConfirm->text()) {
        FUser->SetPassword(FLoggedOnUserId, newPassword);
        store = true;
    }
    if (store)
        DM->CommitWork(TMain);
    accept();
}

void TFmLogon::Button1Click()
{
    Help::show(LogonHelpContext);
}

TFmLogonFirstTime::TFmLogonFirstTime(QWidget *parent) : TFmLogon(parent)
{
    ui->lPasswordValue->setText(Config().InitialPassword());
    ui->GroupBox1->show();
    adjustSize();
}

bool RunLogonDialog(bool defaultPasswordChanged, qint64 &userId)
{
    std::unique_ptr<TFmLogon> dialog = defaultPasswordChanged
                                           ? std::make_unique<TFmLogon>()
                                           : std::make_unique<TFmLogonFirstTime>();
    if (kit::execDialog(*dialog) != QDialog::Accepted)
        return false;
    userId = dialog->LoggedOnUserId();
    return true;
}
