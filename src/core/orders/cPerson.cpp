#include "cPerson.h"

TPerson::TPerson(QObject *owner, fb::Attachment *db, fb::Transaction *tr) : TCBOBase(owner, db, tr)
{
    UseFamily(Catalogue::People);
}

qint64 TPerson::PersonId()
{
    return Get(QStringLiteral("op_id")).AsInteger();
}

void TPerson::SetPersonName(const QString &value)
{
    Set(QStringLiteral("op_name"), value);
}
