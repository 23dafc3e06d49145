#pragma once

#include <QString>
#include <map>

namespace fb {
class Attachment;
}

// The number of rows of every table of a database, by table: two databases hold the
// same data as far as a backup and restore can tell when their counts are equal.
using RowCounts = std::map<QString, qint64>;

RowCounts rowCounts(fb::Attachment &db);
// On a connection of its own, made as the user and closed again.
RowCounts rowCounts(const QString &where, const QString &user, const QString &password);
