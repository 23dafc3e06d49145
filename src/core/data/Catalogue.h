#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <array>
#include <vector>

// The named statements every business object takes its SQL from: fourteen
// families of five (select, refresh, insert, delete, update), numbered five times
// the family's position plus the kind's position, so VendorSelect is 0,
// OrdersInsert 7 and SitesUpdate 69. The texts are generated from one column list
// per table, in the table's column order.
namespace Catalogue {

enum Family {
    Vendor,
    Orders,
    OrderLines,
    Invoices,
    AccountCode,
    JobCode,
    InvoiceLines,
    VatRate,
    Users,
    Roles,
    Permissions,
    ExportBatch,
    People,
    Sites,
    FamilyCount
};

enum Kind { Select, Refresh, Insert, Delete, Update, KindCount };

struct TableDef {
    const char *entity;
    const char *table;
    const char *key;
    const char *prefix;
    const char *noun;      // a row in words, for messages: "vendor"
    const char *nameField; // the column that names a row to a user
    QStringList columns;
};

const TableDef &table(Family family);

struct Item {
    QString Description; // the statement's name, "VendorSelect"
    int Ident;           // its number
    QString Text;
};

constexpr int Count = int(FamilyCount) * int(KindCount);
const std::vector<Item> &items();
inline int number(Family family, Kind kind)
{
    return int(family) * int(KindCount) + int(kind);
}

} // namespace Catalogue

// The catalogue as an object that business objects and data sets are given: the
// statements by number, found by a hash lookup. It needs no connection and no data
// module, so an object built on it can be made wherever a database is at hand.
class TCatalogue {
public:
    TCatalogue();

    // The program's statements; made on first use and never changed.
    static const TCatalogue &Standard();

    // The statement of that number; a number not in the catalogue raises.
    QString Text(int number) const;
    QString Text(Catalogue::Family family, Catalogue::Kind kind) const;
    const std::vector<Catalogue::Item> &Items() const;

private:
    QHash<int, QString> FTexts;
};
