/*
 * Edits the server, alias and port the database is reached on, and can test them. LoadSettings and
 * SaveSettings copy the fields from and to the configuration, and SaveSettings also flushes it.
 * The test validates first, then connects the dialog's own attachment with the fields' values and
 * the configured user, password and role. It reports the outcome in a message box and saves
 * nothing.
 */
#include "fDbSetupClientServer.h"

#include "Validation.h"
#include "base/Failure.h"
#include "base/Seam.h"
#include "data/cConfig.h"
#include "fb/FbError.h"
#include "ui_fDbSetupClientServer.h"

#include <QApplication>
#include <QPushButton>

namespace {

const int HighestPort = 65555;

// The hourglass while the test waits for the server.
struct WaitCursor {
    // The cursor stays overridden for the object's lifetime, and the destructor restores it even
    // when the connection attempt throws.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

// A port of decimal digits only, from 1 to 65555.
bool PortAccepted(const QString &text)
{
    if (text.isEmpty())
        return false;
    // Digits only: toInt alone would also take a sign.
    for (const QChar c : text)
        if (c.unicode() < u'0' || c.unicode() > u'9')
            return false;
    // For example, "+80" fails the digit loop even though toInt would take it. "080" passes and
    // reads as 80, and a run of digits too long for an int makes toInt report failure.
    bool ok = false;
    const int port = text.toInt(&ok);
    return ok && port >= 1 && port <= HighestPort;
}

} // namespace

TFmDbSetupClientServer::TFmDbSetupClientServer(QWidget *parent)
    : TFmBaseDiag(parent), ui(std::make_unique<Ui::TFmDbSetupClientServer>())
{
    ui->setupUi(Body);
    // The caption is designed with the dialog's fields.
    setWindowTitle(Body->windowTitle());
    setTabOrder(ui->bTest, bOK);
    setTabOrder(bOK, bCancel);
    ui->eDB->setFocus();
    connect(ui->bTest, &QPushButton::clicked, this, &TFmDbSetupClientServer::bTestClick);
    adjustSize();
}

TFmDbSetupClientServer::~TFmDbSetupClientServer() = default;

void TFmDbSetupClientServer::LoadSettings()
{
    TSPConfig &config = Config();
    ui->eDB->setText(config.DBPath());
    ui->ePort->setText(QString::number(config.DBPort()));
    const QString alias = config.DBAlias();
    // With no saved alias, the combo shows its first entry instead of an empty edit text.
    if (alias.isEmpty())
        ui->cbAlias->setCurrentIndex(0);
    else
        ui->cbAlias->setEditText(alias);
}

bool TFmDbSetupClientServer::Validate()
{
    const QString empty = tr("Server Name cannot be Empty");
    try {
        RequireText(ui->eDB, empty);
        RequireText(ui->cbAlias, empty);
        RequireText(ui->ePort, empty);
        RequireCondition(!PortAccepted(ui->ePort->text()), ui->ePort,
                         tr("Must be a number between 1 and 65555"));
        return true;
    } catch (const EValidation &) {
        return HandleValidationError();
    }
}

void TFmDbSetupClientServer::SaveSettings()
{
    TSPConfig &config = Config();
    config.SetDBPath(ui->eDB->text());
    config.SetDBPort(ui->ePort->text().toInt());
    config.SetDBAlias(ui->cbAlias->currentText());
    config.Flush();
}

void TFmDbSetupClientServer::bTestClick()
{
    // Validating first means a test is never tried with an empty field or a port that PortAccepted
    // rejects, so the toInt calls below always get digits.
    if (!Validate())
        return;
    // The string is built from the fields rather than the saved configuration, so unsaved edits
    // are what gets tested.
    const QString where = TSPConfig::BuildConnectionString(
        ui->eDB->text(), ui->cbAlias->currentText(), ui->ePort->text().toInt());
    bool connected = false;
    QString refusal;
    {
        WaitCursor wait;
        try {
            fb::AttachOptions options;
            options.role = Config().DBRole();
            testDB.connect(where, Config().DBUser(), Config().DBPassword(), options);
            connected = true;
        } catch (const fb::WireCryptRefused &e) {
            // The settings reach the server; what it lacks is for its administrator.
            refusal = e.message();
        } catch (const Failure &) {
            // The test answers only whether these settings reach the database;
            // every kind of refusal is the same failed test.
        }
        // This runs after success and after either caught failure, so the test's attachment is not
        // left open. The block then ends, which restores the cursor before any message box
        // appears.
        testDB.disconnect();
    }
    if (connected)
        kit::showInformation(tr("Connection Test Success"));
    else if (!refusal.isEmpty())
        kit::showError(tr("Connection Test Failed") + u'\n' + refusal);
    else
        kit::showError(tr("Connection Test Failed"));
}
