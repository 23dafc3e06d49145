/*
 * Loads one site by s_id and reads its contact columns as text from the row the object holds.
 */
#include "cSites.h"

TSites::TSites(QObject *owner, const TBOContext &context) : TCBOBase(owner, context)
{
    UseFamily(Catalogue::Sites);
}

void TSites::LoadSite(qint64 siteId)
{
    Load(QStringLiteral("select * from sites where s_id = :1"),
         {QVariant::fromValue<qlonglong>(siteId)}, {"n"});
}

// Each contact getter reads from the row the object currently holds, so LoadSite or a new row
// comes first.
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
