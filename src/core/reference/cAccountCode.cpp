#include "cAccountCode.h"

TAccountCode::TAccountCode(QObject *owner, fb::Attachment *db, fb::Transaction *tr)
    : TCBOBase(owner, db, tr)
{
    UseFamily(Catalogue::AccountCode);
}

void TAccountCode::LoadAccountCode(qint64 accountCodeId)
{
    Load(QStringLiteral("select * from account_codes where ac_id = :1"),
         {QVariant::fromValue<qlonglong>(accountCodeId)}, {"n"});
}
