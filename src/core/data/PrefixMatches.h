#pragma once

#include "data.h"

#include <QString>

namespace fb {
class Transaction;
}

// The first rows whose searched text starts with what the user has typed so far: what
// a search lists while the user types. Each row is a key and its texts, as a lookup
// list's.
struct TMatchPage {
    // At most the page's size, in the query's order.
    TPList Rows;
    // More rows match than the page holds.
    bool More = false;
};

// One prefix search: a select of a key and texts whose condition compares the searched
// column with "starting with :1", so that the column's index finds the rows, and whose
// "order by" follows that index. The typed text is bound, never put into the text of
// the statement, and counts character for character (quotes, % and _ included).
class TPrefixMatches {
public:
    static constexpr int PageSize = 50;

    // columnSize: the searched column's width, in characters. A prefix longer than it
    // can start no stored value; an empty one is no search.
    TPrefixMatches(QString sql, int columnSize, int pageSize = PageSize);

    // Reads one page in the transaction (started when it is not).
    TMatchPage Run(fb::Transaction &tr, const QString &prefix) const;
    // The statement Run prepares, with its row limit.
    QString Sql() const;

private:
    QString FSql;
    int FColumnSize;
    int FPageSize;
};
