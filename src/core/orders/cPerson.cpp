/*
 * Binds a business object to the People family, reading op_id and writing op_name through the base
 * class's Get and Set.
 */
#include "cPerson.h"

TPerson::TPerson(QObject *owner, const TBOContext &context) : TCBOBase(owner, context)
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
