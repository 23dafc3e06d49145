/*
 * Loads one account code row by its ac_id into a business object of the AccountCode catalogue
 * family.
 */
#include "cAccountCode.h"

TAccountCode::TAccountCode(QObject *owner, const TBOContext &context) : TCBOBase(owner, context)
{
    UseFamily(Catalogue::AccountCode);
}

void TAccountCode::LoadAccountCode(qint64 accountCodeId)
{
    Load(QStringLiteral("select * from account_codes where ac_id = :1"),
         {QVariant::fromValue<qlonglong>(accountCodeId)}, {"n"});
}
