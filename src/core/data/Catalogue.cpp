/*
 * Builds every SQL statement the program names from one static definition per business object.
 * tables() holds, in Family order, each object's entity name, table, key column and column list.
 * text() turns one definition and one Kind into SQL whose parameters are named "?column". items()
 * pairs every family with every kind once and keeps the result. TCatalogue copies that list into a
 * hash keyed by number, and Standard() keeps one shared instance.
 */
#include "Catalogue.h"

#include "base/Failure.h"

namespace Catalogue {

namespace {

// SkipEmptyParts drops the empty pieces a doubled space would give, so no blank column name enters
// a statement.
QStringList split(const char *columns)
{
    return QString::fromLatin1(columns).split(u' ', Qt::SkipEmptyParts);
}

// Entries must stay in the order of the Family enum, because table() and items() find a definition
// by its position in this array.
const std::array<TableDef, FamilyCount> &tables()
{
    // Built on the first call only; a function-local static is initialised once, even if several
    // threads call at the same time.
    static const std::array<TableDef, FamilyCount> defs = {{
        {"Vendor", "vendors", "v_id", "v", "vendor", "v_name",
         split("v_id v_name v_address v_phone1 v_phone2 v_fax1 v_fax2 v_contact_name1 "
               "v_contact_name2 v_cfacs_code v_date v_user_id")},
        {"Orders", "orders", "o_id", "o", "order", "o_order_number",
         split("o_id o_vendor_id o_date o_number o_order_number o_vendor_ref o_total_amt "
               "o_vat_rate o_vat_amount o_order_date o_ordered_by o_requisition_number "
               "o_invoiced o_partial o_date_invoice o_tel_no o_printed o_printed_date "
               "o_authorised o_authorise_date o_authorised_user_id o_user_id")},
        {"OrderLines", "order_lines", "ol_id", "ol", "order line", "ol_item_code",
         split("ol_id ol_order_id ol_account_code_id ol_job_code_id ol_item_desc ol_item_code "
               "ol_unit_price ol_quantity ol_price ol_notes ol_line_order ol_date ol_hold "
               "ol_hold2 ol_user_id")},
        {"Invoices", "invoices", "i_id", "i", "invoice", "i_invoice_number",
         split("i_id i_order_id i_vendor_id i_date i_invoice_number i_received_date i_pay_date "
               "i_gross_total i_net_total i_vat_total i_vat_rate i_export_batch "
               "i_exported_date i_user_id")},
        {"AccountCode", "account_codes", "ac_id", "ac", "account code", "ac_code",
         split("ac_id ac_code ac_desc ac_date ac_user_id")},
        {"JobCode", "job_codes", "jc_id", "jc", "job code", "jc_code",
         split("jc_id jc_code jc_desc jc_date jc_user_id")},
        {"InvoiceLines", "invoice_lines", "il_id", "il", "invoice line", "il_item_code",
         split("il_id il_invoice_id il_vate_rate_id il_account_code_id il_job_code_id il_desc "
               "il_item_code il_amount il_date il_hold il_hold2 il_hold3 il_user_id")},
        {"VatRate", "vat_rate", "vr_id", "vr", "VAT code", "vr_code",
         split("vr_id vr_code vr_desc vr_rate vr_date vr_user_id")},
        {"Users", "users", "u_id", "u", "user", "u_user_name",
         split("u_id u_role_id u_name u_user_name u_password u_date u_authorisation_level "
               "u_user_id u_email u_site_id")},
        {"Roles", "roles", "r_id", "r", "role", "r_name",
         split("r_id r_name r_desc r_date r_user_id")},
        {"Permissions", "permissions", "p_id", "p", "permission", "p_name",
         split("p_id p_role_id p_name p_action_name p_can_view p_can_insert p_can_update "
               "p_can_delete p_can_authorise p_date p_user_id")},
        {"ExportBatch", "export_batches", "eb_id", "eb", "export batch", "eb_number",
         split("eb_id eb_number eb_date eb_user_id eb_no_invoices eb_net_total eb_vat_total "
               "eb_exported eb_date_exported eb_cfacs_ref")},
        {"People", "order_people", "op_id", "op", "person", "op_name",
         split("op_id op_name op_date op_user_id")},
        {"Sites", "sites", "s_id", "s", "site", "s_name",
         split("s_id s_name s_desc s_contact_name s_contact_phone s_contact_fax "
               "s_contact_email s_contact_address s_user_id s_date")},
    }};
    return defs;
}

// Every statement is built from the same column list, so adding a column to a table's list changes
// all five statements for that table together.
QString text(const TableDef &t, Kind kind)
{
    const QString table = QString::fromLatin1(t.table);
    const QString key = QString::fromLatin1(t.key);
    // Both %1 markers take the key. For JobCode this gives " where jc_id = ?jc_id".
    const QString keyCondition = QStringLiteral(" where %1 = ?%1").arg(key);
    switch (kind) {
    case Select:
        return QStringLiteral("select ") + t.columns.join(QStringLiteral(", ")) +
               QStringLiteral(" from ") + table;
    case Refresh:
        // A Refresh is the full Select narrowed to one row by its key, e.g. "select jc_id,
        // jc_code, ... from job_codes where jc_id = ?jc_id".
        return text(t, Select) + keyCondition;
    case Insert: {
        QStringList params;
        for (const QString &c : t.columns)
            params << u'?' + c;
        return QStringLiteral("insert into %1 (%2) values (%3)")
            .arg(table, t.columns.join(QStringLiteral(", ")), params.join(QStringLiteral(", ")));
    }
    case Delete:
        return QStringLiteral("delete from ") + table + keyCondition;
    case Update: {
        QStringList sets;
        for (const QString &c : t.columns)
            if (c != key)
                sets << QStringLiteral("%1 = ?%1").arg(c);
        return QStringLiteral("update ") + table + QStringLiteral(" set ") +
               sets.join(QStringLiteral(", ")) + keyCondition;
    }
    // KindCount is not a statement; it falls through to the empty text below.
    case KindCount:
        break;
    }
    return QString();
}

const char *kindName(Kind kind)
{
    // Indexed by the Kind value, so this order must match the Kind enum; the names are joined to
    // an entity to name each item, e.g. "VendorSelect".
    static const char *names[] = {"Select", "Refresh", "Insert", "Delete", "Update"};
    return names[kind];
}

} // namespace

// No bounds check: family must be below FamilyCount.
const TableDef &table(Family family)
{
    return tables()[size_t(family)];
}

const std::vector<Item> &items()
{
    // Families run in the outer loop and kinds in the inner one, so an item's index in the vector
    // equals its number. Fourteen families times five kinds gives 70 items, e.g. Orders (1) with
    // Insert (2) is item 7.
    static const std::vector<Item> list = [] {
        std::vector<Item> result;
        for (int f = 0; f < FamilyCount; ++f)
            for (int k = 0; k < KindCount; ++k) {
                const TableDef &t = tables()[size_t(f)];
                result.push_back(
                    {QString::fromLatin1(t.entity) + QString::fromLatin1(kindName(Kind(k))),
                     number(Family(f), Kind(k)), text(t, Kind(k))});
            }
        return result;
    }();
    return list;
}

} // namespace Catalogue

// Copies each statement into the hash keyed by its number; reserving the full size first avoids
// rehashing while it fills.
TCatalogue::TCatalogue()
{
    const std::vector<Catalogue::Item> &all = Catalogue::items();
    FTexts.reserve(qsizetype(all.size()));
    for (const Catalogue::Item &item : all)
        FTexts.insert(item.Ident, item.Text);
}

// Built on the first call and shared by every later caller.
const TCatalogue &TCatalogue::Standard()
{
    static const TCatalogue catalogue;
    return catalogue;
}

// The numbers run from 0 to 69; any other, e.g. 70, finds nothing and raises a Failure naming the
// number.
QString TCatalogue::Text(int number) const
{
    const auto found = FTexts.constFind(number);
    if (found == FTexts.constEnd())
        throw Failure(QStringLiteral("There is no statement number %1.").arg(number));
    return *found;
}

// Same lookup, with the number worked out as family × 5 + kind.
QString TCatalogue::Text(Catalogue::Family family, Catalogue::Kind kind) const
{
    return Text(Catalogue::number(family, kind));
}

// Returns the one shared list, so the result is the same whichever catalogue it is called on.
const std::vector<Catalogue::Item> &TCatalogue::Items() const
{
    return Catalogue::items();
}
