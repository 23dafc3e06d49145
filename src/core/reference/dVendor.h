#pragma once

#include "cVendor.h"
#include "dReference.h"

class TDmVendor : public TDmReference {

public:
    explicit TDmVendor(QObject *owner = nullptr);

    TVendor Vendor;

    TPList ListVendors() { return ListRows(); }
    void LoadVendor(qint64 id) { LoadRow(id); }
    void NewVendor() { NewRow(); }
    void SaveVendor() { SaveRow(); }
    void CancelVendor() { CancelRow(); }
};
