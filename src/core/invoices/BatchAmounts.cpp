/*
 * Rounds each invoice's stored net and VAT to the penny on their own and keeps running batch
 * totals of those rounded figures.
 */
#include "BatchAmounts.h"

namespace {

std::optional<Currency> toPenny(const std::optional<Currency> &amount)
{
    if (!amount)
        return std::nullopt;
    return amount->roundedToPenny();
}

} // namespace

BatchAmounts BatchAmounts::written(const std::optional<Currency> &storedNet,
                                   const std::optional<Currency> &storedVat)
{
    return {toPenny(storedNet), toPenny(storedVat)};
}

std::optional<Currency> BatchAmounts::gross() const
{
    if (!net || !vat)
        return std::nullopt;
    return *net + *vat;
}

void BatchTotals::add(const BatchAmounts &row)
{
    ++count;
    net += row.net.value_or(Currency());
    vat += row.vat.value_or(Currency());
}

// Gives the exact inverse of add only when it is handed the same amounts; ExportSelection passes
// row.written() both times, so a tick and an untick cancel.
void BatchTotals::remove(const BatchAmounts &row)
{
    --count;
    net -= row.net.value_or(Currency());
    vat -= row.vat.value_or(Currency());
}
