#include "dBase.h"

#include "base/Failure.h"
#include "data.h"

TDmBase::TDmBase(QObject *owner) : TDmBase(owner, DM->DB) {}

TDmBase::TDmBase(QObject *owner, fb::Attachment &db) : QObject(owner), TMain(db)
{
    DmBaseCreate();
}

TBOContext TDmBase::Context()
{
    TBOContext context = FGiven ? *FGiven : DM ? DM->Context(&TMain) : TBOContext();
    // A module on another connection works there, whatever the central module's is.
    context.Database = &TMain.database();
    context.Transaction = &TMain;
    context.Settings = &FSettings;
    return context;
}

TDmBase::~TDmBase()
{
    DmBaseDestroy();
}

void TDmBase::DmBaseCreate()
{
    TMain.start();
}

void TDmBase::DmBaseDestroy() noexcept
{
    try {
        TMain.rollback();
    } catch (const Failure &) {
        // A lost connection has discarded the work already.
    }
}
