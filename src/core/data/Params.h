#pragma once

#include <QDateTime>
#include <QStringList>
#include <QVariant>

namespace fb {
class Statement;
}

// Positional parameters ":1", ":2" ... are bound from a list of values and a
// parallel list of one-letter type codes (only the first character counts):
//   "s" text, "n" integer (NULL when not convertible), "d" date and time
//   (empty, 0 or "0" meaning now), "f" single-precision number,
//   "b" "T"/"F" (plain statements only). Any other code leaves its parameter as it was.
namespace Params {

enum class Mode {
    DataSet,    // the select of an editable data set
    Plain,      // a plain statement: also "b"; an empty first code binds nothing
    LookupList, // lookup lists: an empty first code binds nothing, no "b"
};

void bind(fb::Statement &statement, const QVariantList &values, const QStringList &codes,
          Mode mode);

// The conversions behind the codes, shared with the business objects.
bool toInteger(const QVariant &value, qint64 &result);
QDateTime toDateTime(const QVariant &value); // empty, 0 or "0" give now
double toFloat(const QVariant &value);

} // namespace Params
