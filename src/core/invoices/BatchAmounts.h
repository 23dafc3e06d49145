#pragma once

#include "base/Currency.h"

#include <optional>

// An invoice's amounts as the accounts system is handed them in a batch file. The
// database holds net and VAT to four decimals (VAT is net times a rate: 167.952),
// the accounts system books pennies and refuses a file whose figures do not add up
// as printed. So each invoice's net and VAT are rounded to the penny on their own,
// its gross is those two added, and a batch's totals add its rows as written. The
// batch screen and the invoice selection show the same figures, so what the user
// checks on screen is what the file says.
struct BatchAmounts {
    // Empty when the invoice has none (an invoice without lines).
    std::optional<Currency> net;
    std::optional<Currency> vat;

    // From the amounts the database holds.
    static BatchAmounts written(const std::optional<Currency> &storedNet,
                                const std::optional<Currency> &storedVat);
    // Empty unless the invoice has both net and VAT.
    std::optional<Currency> gross() const;
};

// The count and totals of invoices as written; an empty amount adds nothing.
struct BatchTotals {
    int count = 0;
    Currency net;
    Currency vat;

    void add(const BatchAmounts &row);
    void remove(const BatchAmounts &row);
    Currency gross() const { return net + vat; }
};
