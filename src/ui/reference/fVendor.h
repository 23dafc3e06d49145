#pragma once

#include "fRefBase.h"

#include <memory>

class TDmVendor;

namespace Ui {
class FmVendorClient;
}

// The vendors orders are raised against: names, addresses, telephone and fax
// numbers, contacts and the code the accounts system knows them by.
class TFmVendor : public TFmRefBase {
    Q_OBJECT

public:
    static const TScreenPreamble Preamble;

    explicit TFmVendor(QWidget *owner);
    ~TFmVendor() override;

    // Null once the screen has been closed.
    TDmVendor *DmVendor() const;

protected:
    // A new or renamed vendor whose name may repeat an existing one's is saved only
    // when the user says so.
    bool SaveChanges() override;

private:
    std::unique_ptr<Ui::FmVendorClient> ui;
};
