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

    // For a vendor being added, or renamed, the first other vendor (in name order)
    // whose name folds like the one typed (vendorname::Fold): perhaps the same
    // supplier written another way. Empty when there is none, and for a row whose
    // name is as stored.
    QString PossibleDuplicateOf();
};
