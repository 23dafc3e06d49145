/*
 * The vendor module lists vendors sorted in the application rather than by the SQL. It also checks
 * whether a name typed for a new or renamed vendor folds like another vendor's name.
 */
#include "dVendor.h"

#include "VendorName.h"
#include "data/data.h"

// The statement has no order; the list shows the names sorted.
TDmVendor::TDmVendor(QObject *owner)
    : TDmReference(owner, QStringLiteral("select v_id, v_name from vendors "), true),
      Vendor(this, Context())
{
    SetObject(&Vendor, QStringLiteral("vendor"), [this](qint64 id) { Vendor.LoadVendor(id); });
}

QString TDmVendor::PossibleDuplicateOf()
{
    if (!Vendor.IsEditing())
        return QString();
    const QString name = Vendor.VendorName();
    const QString folded = vendorname::Fold(name);
    if (folded.isEmpty())
        return QString();
    const qint64 id = Vendor.VendorId();
    // When no row has this id, as for a row not yet stored, the check goes on; the comparison is
    // on exact text, so a rename that changes only case or spacing is still checked.
    const std::optional<QVariant> stored = Vendor.FindValue(
        QStringLiteral("select v_name from vendors where v_id = :1"), {id}, {QStringLiteral("n")});
    if (stored && stored->toString() == name)
        return QString(); // not renamed: only a new or changed name is looked at
    TPList others;
    DM->FillList(
        QStringLiteral("select v_id, v_name from vendors where v_id <> :1 order by v_name"), others,
        TMain, {QStringLiteral("n")}, {id});
    // The others come in v_name order and the first that folds alike is returned: typing BRICK AND
    // STONE LIMITED while Brick & Stone Ltd is stored gives Brick & Stone Ltd.
    for (const TPListItem &other : others)
        if (vendorname::Fold(other.Texts.value(0)) == folded)
            return other.Texts.value(0);
    return QString();
}
