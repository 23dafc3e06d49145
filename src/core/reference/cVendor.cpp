/*
 * Wraps one vendors row: it loads it by v_id, reads and sets its name, address and code columns,
 * and sets the contact columns through setCut, which trims text to the field's declared size.
 * NameSize asks the database's own system tables for v_name's length, so callers can check a name
 * against it before setting it.
 */
#include "cVendor.h"

TVendor::TVendor(QObject *owner, const TBOContext &context) : TCBOBase(owner, context)
{
    UseFamily(Catalogue::Vendor);
}

void TVendor::LoadVendor(qint64 vendorId)
{
    Load(QStringLiteral("select * from vendors where v_id = :1"),
         {QVariant::fromValue<qlonglong>(vendorId)}, {"n"});
}

qint64 TVendor::VendorId()
{
    return Get(QStringLiteral("v_id")).AsInteger();
}

QString TVendor::VendorName()
{
    return Get(QStringLiteral("v_name")).AsString();
}

void TVendor::SetVendorName(const QString &value)
{
    Set(QStringLiteral("v_name"), value);
}

void TVendor::SetAddress(const QString &value)
{
    Set(QStringLiteral("v_address"), value);
}

void TVendor::SetVendorCode(const QString &value)
{
    Set(QStringLiteral("v_cfacs_code"), value);
}

void TVendor::setCut(const QString &field, const QString &value)
{
    // Puts the row into editing first when it is not already, so that the value is assigned to a
    // row being changed.
    if (!IsEditing())
        Edit();
    TField f = Data()->FieldByName(field);
    const int size = f.Size();
    // A Size of 0 or less leaves the text whole; with a size of 20, a 30-character phone number
    // keeps only its first 20 characters.
    f.SetValue(size > 0 ? value.left(size) : value);
}

void TVendor::SetContactName1(const QString &value)
{
    setCut(QStringLiteral("v_contact_name1"), value);
}

void TVendor::SetPhone1(const QString &value)
{
    setCut(QStringLiteral("v_phone1"), value);
}

void TVendor::SetFax1(const QString &value)
{
    setCut(QStringLiteral("v_fax1"), value);
}

int TVendor::NameSize()
{
    // Firebird keeps unquoted names in upper case in its system tables, hence VENDORS and V_NAME;
    // rdb$character_length counts characters, not bytes.
    return SelectValue(QStringLiteral("select f.rdb$character_length from rdb$relation_fields r "
                                      "join rdb$fields f on f.rdb$field_name = r.rdb$field_source "
                                      "where r.rdb$relation_name = :1 and r.rdb$field_name = :2"),
                       {QStringLiteral("VENDORS"), QStringLiteral("V_NAME")}, {"s", "s"})
        .toInt();
}
