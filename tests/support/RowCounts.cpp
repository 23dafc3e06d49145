/*
 * Counts the rows of each user table: system flag 0 and no view BLR. All of it runs in one
 * transaction, first reading the table names and then running one count per table. The second
 * overload opens and closes its own connection around the first.
 */
#include "RowCounts.h"

#include "fb/Attachment.h"
#include "fb/Statement.h"
#include "fb/Transaction.h"

#include <vector>

RowCounts rowCounts(fb::Attachment &db)
{
    fb::TransactionScope scope(db);
    std::vector<QString> tables;
    {
        fb::Statement names(db, "select trim(rdb$relation_name) from rdb$relations where "
                                "rdb$system_flag = 0 and rdb$view_blr is null");
        names.openCursor(scope.transaction());
        while (names.fetchNext())
            tables.push_back(names.column(0).toText());
    }
    RowCounts counts;
    for (const QString &table : tables) {
        // Names read from the catalogue, never typed by anyone.
        fb::Statement count(db, QStringLiteral("select count(*) from \"%1\"").arg(table));
        count.openCursor(scope.transaction());
        count.fetchNext();
        counts[table] = count.column(0).toInt64();
    }
    return counts;
}

RowCounts rowCounts(const QString &where, const QString &user, const QString &password)
{
    fb::Attachment db;
    db.connect(where, user, password);
    const RowCounts counts = rowCounts(db);
    db.disconnect();
    return counts;
}
