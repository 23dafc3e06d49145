/*
 * Loads one job code row by its jc_id into a business object of the JobCode catalogue family.
 */
#include "cJobCode.h"

TJobCode::TJobCode(QObject *owner, const TBOContext &context) : TCBOBase(owner, context)
{
    UseFamily(Catalogue::JobCode);
}

void TJobCode::LoadJobCode(qint64 jobCodeId)
{
    Load(QStringLiteral("select * from job_codes where jc_id = :1"),
         {QVariant::fromValue<qlonglong>(jobCodeId)}, {"n"});
}
