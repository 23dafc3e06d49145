#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

namespace fb {

// A statement text with its parameter markers rewritten to the server's "?".
// The system writes parameters as ":1", ":2" ... (positional) or "?v_id" (named
// after a column); names[i] is the lower-case name of the i-th marker ("1", "v_id"),
// or empty for a bare "?".
struct ParsedSql {
    QByteArray text;
    std::vector<QString> names;
};

ParsedSql parseParams(const QString &sql);

// Splits a script into statements at ";" outside quotes and comments.
std::vector<QString> splitScript(const QString &script);

} // namespace fb
