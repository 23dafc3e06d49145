#include "cSites.h"

TSites::TSites(QObject *owner, fb::Attachment *db, fb::Transaction *tr) : TCBOBase(owner, db, tr)
{
    UseFamily(Catalogue::Sites);
}

void TSites::LoadSite(qint64 siteId)
{
    Load(QStringLiteral("select * from sites where s_id = :1"),
         {QVariant::fromValue<qlonglong>(siteId)}, {"n"});
}

QString TSites::ContactAddress()
{
    return Get(QStringLiteral("s_contact_address")).AsString();
}

QString TSites::ContactName()
{
    return Get(QStringLiteral("s_contact_name")).AsString();
}

QString TSites::ContactPhone()
{
    return Get(QStringLiteral("s_contact_phone")).AsString();
}
