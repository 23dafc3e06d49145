#include "dSetup.h"

#include "data/data.h"
#include "fb/Statement.h"

TDmSetup::TDmSetup(QObject *owner) : TDmBase(owner), FSettings(this, &DM->DB, &TMain)
{
    RestartSettings();
}

TDmSetup::~TDmSetup() = default;

void TDmSetup::CommitSettings()
{
    DM->CommitWork(TMain);
}

void TDmSetup::CancelSettings()
{
    DM->RollbackWork(TMain);
}

void TDmSetup::RestartSettings()
{
    DM->EnsureStarted(TMain);
}

void TDmSetup::ResetOrderReport()
{
    fb::Statement remove(DM->DB, QStringLiteral("delete from reports where report_name = :1"));
    remove.setString(0, QStringLiteral("Purchase Order"));
    remove.execute(TMain);
    DM->CommitWork(TMain);
}
