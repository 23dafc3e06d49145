#include "dVendor.h"

// The statement has no order; the list shows the names sorted.
TDmVendor::TDmVendor(QObject *owner)
    : TDmReference(owner, QStringLiteral("select v_id, v_name from vendors "), true),
      Vendor(this, Context())
{
    SetObject(&Vendor, QStringLiteral("vendor"), [this](qint64 id) { Vendor.LoadVendor(id); });
}
