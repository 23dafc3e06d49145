/*
 * Looks up the rows whose text starts with a given prefix, one page at a time. Each row gives a
 * key and its display texts, and the page notes whether more rows exist. The SQL must take the
 * prefix as its only parameter and return the key first.
 */
#include "PrefixMatches.h"

#include "cData.h"
#include "fb/Statement.h"
#include "fb/Transaction.h"

#include <utility>

TPrefixMatches::TPrefixMatches(QString sql, int columnSize, int pageSize)
    : FSql(std::move(sql)), FColumnSize(columnSize), FPageSize(pageSize)
{}

QString TPrefixMatches::Sql() const
{
    // One row past the page tells whether there are more, without counting them all.
    return FSql + QStringLiteral(" rows ") + QString::number(FPageSize + 1);
}

TMatchPage TPrefixMatches::Run(fb::Transaction &tr, const QString &prefix) const
{
    TMatchPage page;
    // An empty prefix, or one longer than the column can hold, returns an empty page without
    // querying; a longer prefix can match no value.
    if (prefix.isEmpty() || prefix.size() > FColumnSize)
        return page;
    fb::Statement query(tr.database(), Sql());
    tr.ensureStarted();
    query.setString(0, prefix);
    query.openCursor(tr);
    while (query.fetchNext()) {
        // With a page size of 20, Sql() allows 21 rows; fetching the 21st sets More and stops
        // without adding it.
        if (int(page.Rows.size()) == FPageSize) {
            page.More = true;
            query.closeCursor();
            break;
        }
        const int n = int(query.outputLayout().columns.size());
        TPListItem item;
        // Column 0 is the key; every later column becomes one display text.
        item.Key = FieldText(query.column(0));
        for (int i = 1; i < n; ++i)
            item.Texts << FieldText(query.column(i));
        page.Rows.push_back(std::move(item));
    }
    return page;
}
