#pragma once

#include "data/cBOBase.h"

// The suppliers orders are raised against.
class TVendor : public TCBOBase {
public:
    TVendor(QObject *owner, const TBOContext &context);

    void LoadVendor(qint64 vendorId);
    qint64 VendorId();
    QString VendorName();
    void SetVendorName(const QString &value);
    void SetAddress(const QString &value);
    void SetVendorCode(const QString &value);
    // These three cut the text to the column's size (imported files carry longer texts).
    void SetContactName1(const QString &value);
    void SetPhone1(const QString &value);
    void SetFax1(const QString &value);
    // The characters v_name holds, as the database declares it (the name is not cut:
    // a longer one is refused).
    int NameSize();

private:
    void setCut(const QString &field, const QString &value);
};
