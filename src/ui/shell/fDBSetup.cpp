/*
 * Lets the user name the local database file, either typed or picked with the seam's file chooser.
 * LoadSettings fills the path from the configuration and sets the chooser's starting folder.
 * Validate rejects an empty path, and SaveSettings writes the path back.
 */
#include "fDBSetup.h"

#include "Validation.h"
#include "base/Seam.h"
#include "data/cConfig.h"
#include "ui_fDBSetup.h"

#include <QPushButton>

namespace {

// In the "Description (*.ext)|*.ext" form the seam's file chooser takes.
const char *const FileFilter = "Tavermoss Database File (*.db)|*.db";

} // namespace

TFmDBSetup::TFmDBSetup(QWidget *parent)
    : TFmBaseDiag(parent), ui(std::make_unique<Ui::TFmDBSetup>())
{
    ui->setupUi(Body);
    // The caption is designed with the dialog's fields.
    setWindowTitle(Body->windowTitle());
    setTabOrder(ui->bBrowse, bOK);
    setTabOrder(bOK, bCancel);
    ui->ePath->setFocus();
    connect(ui->bBrowse, &QToolButton::clicked, this, &TFmDBSetup::bBrowseClick);
    adjustSize();
}

TFmDBSetup::~TFmDBSetup() = default;

void TFmDBSetup::LoadSettings()
{
    ui->ePath->setText(Config().DBPath());
    // The browse button starts in this folder, so LoadSettings must run first for the chooser to
    // open in the default database folder.
    FInitialFolder = DefaultDatabaseFolder();
}

bool TFmDBSetup::Validate()
{
    try {
        RequireText(ui->ePath, tr("Database File must not be empty"));
        return true;
    } catch (const EValidation &) {
        return HandleValidationError();
    }
}

void TFmDBSetup::SaveSettings()
{
    Config().SetDBPath(ui->ePath->text());
}

void TFmDBSetup::bBrowseClick()
{
    const QString file = kit::Seam::instance().openFileName(ui->Label1->text(), FInitialFolder,
                                                            QString::fromLatin1(FileFilter));
    // An empty result, as when the chooser is cancelled, leaves the typed path as it was.
    if (!file.isEmpty())
        ui->ePath->setText(file);
}
