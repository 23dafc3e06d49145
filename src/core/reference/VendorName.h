#pragma once

#include <QString>

// Vendor names that people would take for the same supplier: "Brick & Stone Ltd",
// "BRICK AND STONE LIMITED" and "Brick-and-Stone" are one firm typed three ways.
namespace vendorname {

// The name reduced to what tells one supplier from another: letters without their
// accents and case, digits, "&" read as "and"; punctuation and spaces dropped, and
// the company endings at its end (Ltd, Limited, plc, Co, Company, "& Co") left off.
// Only whole words count as endings: "Tesco" keeps its "co". A name that is nothing
// but endings keeps them, so that "Ltd" alone is not taken for every other name.
// Empty for a name without a letter or digit.
QString Fold(const QString &name);

// True when the two names fold alike and are not empty.
bool PossibleDuplicate(const QString &a, const QString &b);

// The words shown beside a name that may repeat an existing vendor's.
QString PossibleDuplicateText(const QString &existing);

} // namespace vendorname
