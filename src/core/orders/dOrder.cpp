/*
 * Backs the order screens on one transaction, TMain: lookup and search lists come from DM's fill
 * methods or from SQL ordered by OrderNumber, and one TOrder with its lines is created, edited,
 * totalled, authorised, saved or deleted. The save paths run in a set order: FirstIncompleteLine
 * refuses bad lines, PostPending posts, RecalcOrderTotal totals, AuthoriseIfAllowed checks the
 * level, and SaveOrder lets the database total, refreshes and commits. CancelChanges rolls TMain
 * back, and DeleteOrder brackets its work in a savepoint.
 */
#include "dOrder.h"

#include "base/Currency.h"
#include "base/Failure.h"
#include "base/OrderNumber.h"
#include "cPerson.h"
#include "reference/cVendor.h"

#include <QLocale>

namespace {

// The characters an item code holds.
constexpr int ItemCodeSize = 80;
// The characters an order number holds.
constexpr int OrderNumberSize = 30;

QVariant key(qint64 value)
{
    return QVariant::fromValue<qlonglong>(value);
}

} // namespace

// Delegates to the two-argument constructor on DM's own connection.
TDmOrder::TDmOrder(QObject *owner) : TDmOrder(owner, DM->DB) {}

TDmOrder::TDmOrder(QObject *owner, fb::Attachment &db)
    : TDmBase(owner, db), FDb(db), FOrder(this, Context())
{}

TDmOrder::~TDmOrder() = default;

TPList TDmOrder::list(void (TDM::*fill)(TPList &, fb::Transaction &))
{
    // Calls the given TDM member through the pointer, filling the list within TMain.
    TPList list;
    (DM->*fill)(list, TMain);
    return list;
}

TPList TDmOrder::ordersBy(const QString &sql, qint64 id)
{
    TPList list;
    // The caller's SQL gets an order by on the number, and its single :1 parameter is bound as
    // type "n" to the id.
    DM->FillOrderList(sql + QStringLiteral(" order by ") +
                          OrderNumber::sqlOrder(QStringLiteral("o.o_order_number")),
                      list, TMain, {QStringLiteral("n")}, {key(id)});
    return list;
}

TPList TDmOrder::OrderListByDate(QDate from, QDate to)
{
    TPList list;
    // The upper bound is midnight after the last day: from the 1st to the 3rd asks for the 1st at
    // 00:00 up to the 4th at 00:00.
    DM->OrderListByDate(list, TMain, from.startOfDay(), to.addDays(1).startOfDay());
    return list;
}

TPList TDmOrder::OrderListByVendor(qint64 vendorId)
{
    TPList list;
    DM->OrderListByVendor(list, TMain, key(vendorId));
    return list;
}

TPList TDmOrder::OrderListByNumberPrefix(const QString &prefix)
{
    TPList list;
    // A prefix longer than the 30-character column matches no number, so an empty list comes back
    // without a query.
    if (prefix.size() > OrderNumberSize)
        return list;
    DM->FillOrderList(QStringLiteral("select o_id, o_order_number from orders "
                                     "where o_order_number starting with :1 order by ") +
                          OrderNumber::sqlOrder(QStringLiteral("o_order_number")),
                      list, TMain, {QStringLiteral("s")}, {prefix});
    return list;
}

const TPrefixMatches &TDmOrder::OrderNumberQuery()
{
    // Built once on the first call and shared by every TDmOrder; each Run passes its caller's
    // transaction.
    static const TPrefixMatches query(
        QStringLiteral("select o.o_id, o.o_order_number from orders o "
                       "where o.o_order_number starting with :1 order by o.o_order_number"),
        OrderNumberSize);
    return query;
}

TMatchPage TDmOrder::OrderNumberMatches(const QString &prefix)
{
    return OrderNumberQuery().Run(TMain, prefix);
}

// Found through the lines' item code index in its order; the join keeps each found
// line's order number with it.
const TPrefixMatches &TDmOrder::ItemCodeQuery()
{
    static const TPrefixMatches query(
        QStringLiteral("select ol.ol_order_id, o.o_order_number, ol.ol_item_code "
                       "from order_lines ol join orders o on o.o_id = ol.ol_order_id "
                       "where ol.ol_item_code starting with :1 order by ol.ol_item_code"),
        ItemCodeSize);
    return query;
}

TMatchPage TDmOrder::ItemCodeMatches(const QString &prefix)
{
    return ItemCodeQuery().Run(TMain, prefix);
}

TPList TDmOrder::OrderListByItemCode(const QString &itemCode)
{
    TPList list;
    // A prefix as long as the column is the whole code: the wildcard would not fit.
    if (itemCode.size() >= ItemCodeSize) {
        DM->FillOrderList(
            QStringLiteral("select o_id, o_order_number from orders where o_id in "
                           "(select ol_order_id from order_lines where ol_item_code = :1) "
                           "order by ") +
                OrderNumber::sqlOrder(QStringLiteral("o_order_number")),
            list, TMain, {QStringLiteral("s")}, {itemCode.left(ItemCodeSize)});
        return list;
    }
    DM->OrderListByItemCode(list, TMain, itemCode);
    return list;
}

// Each order once however many of its lines carry the code; "exists" rather than
// "distinct", which would not let the list be ordered by its number's length.
TPList TDmOrder::OrdersByJobCode(qint64 jobCodeId)
{
    return ordersBy(QStringLiteral("select o.o_id, o.o_order_number from orders o where exists "
                                   "(select 1 from order_lines ol where ol.ol_order_id = o.o_id "
                                   "and ol.ol_job_code_id = :1)"),
                    jobCodeId);
}

TPList TDmOrder::OrdersByAccountCode(qint64 accountCodeId)
{
    return ordersBy(QStringLiteral("select o.o_id, o.o_order_number from orders o where exists "
                                   "(select 1 from order_lines ol where ol.ol_order_id = o.o_id "
                                   "and ol.ol_account_code_id = :1)"),
                    accountCodeId);
}

TPList TDmOrder::OrdersByPerson(qint64 personId)
{
    // An inner join: only orders whose ordered-by id is that person's op_id.
    return ordersBy(QStringLiteral("select o.o_id, o.o_order_number from orders o, "
                                   "order_people op where o.o_ordered_by = op.op_id and "
                                   "op.op_id = :1"),
                    personId);
}

// The column the old ordering of these two named is never written; they are listed
// by number like the others.
TPList TDmOrder::OrdersByAuthorisingUser(qint64 userId)
{
    return ordersBy(QStringLiteral("select o.o_id, o.o_order_number from orders o "
                                   "where o.o_authorised_user_id = :1"),
                    userId);
}

TPList TDmOrder::OrdersByOrderingUser(qint64 userId)
{
    return ordersBy(QStringLiteral("select o.o_id, o.o_order_number from orders o "
                                   "where o.o_user_id = :1"),
                    userId);
}

void TDmOrder::StartNewOrder()
{
    // Opened on no stored order: the new row is the only one, and a data set reopened
    // after a cancel holds nothing a line could be attached to.
    FOrder.LoadOrder(-1);
    FOrder.NewOrder();
}

void TDmOrder::AddLine()
{
    TData *header = FOrder.Data();
    // Checked before anything is posted, so with no header row nothing is saved.
    if (!header->Active() || header->IsEmpty())
        throw Failure(QStringLiteral("There is no order to add a line to."));
    // The header is posted before the line, so a refused header raises before any line is begun.
    if (FOrder.IsEditing())
        FOrder.Save();
    TOrderLines &lines = FOrder.Lines();
    if (lines.IsEditing())
        lines.Save();
    lines.NewLine();
    // The new line takes the order's id, read after the header was posted.
    lines.SetLineOrderId(FOrder.Id());
}

void TDmOrder::DeleteCurrentLine()
{
    TOrderLines &lines = FOrder.Lines();
    TData *data = lines.Data();
    // With the lines closed or empty there is nothing to delete, and the call does nothing.
    if (!data->Active() || data->IsEmpty())
        return;
    lines.Delete();
}

void TDmOrder::UpdateLinePrice()
{
    TOrderLines &lines = FOrder.Lines();
    lines.ComputeLinePrice();
    TData *data = lines.Data();
    // Every row is fetched first, so rows not yet read still count toward the total.
    data->FetchAll();
    const int price = data->FieldIndex(QStringLiteral("ol_price"));
    Currency total;
    // Summed as Currency and converted to double once; invalid values are skipped.
    for (int row = 0; row < data->RecordCount(); ++row) {
        const QVariant value = data->Value(row, price);
        if (value.isValid())
            total += Currency::fromDouble(value.toDouble());
    }
    FOrder.SetTotalAmount(total.toDouble());
}

void TDmOrder::RecalcOrderTotal()
{
    TOrderLines &lines = FOrder.Lines();
    if (lines.IsEditing())
        lines.Save();
    const double total = lines.LinesTotal();
    // -1 stands both for "no lines" and for lines that come to -1: only the first has
    // no total (NULL, as the database's own sum gives it).
    if (total == -1 && lines.Data()->IsEmpty()) {
        // Clearing writes into the header's current record, so the header is put into edit first
        // when it is not already.
        if (!FOrder.IsEditing())
            FOrder.Edit();
        FOrder.Data()->FieldByName(QStringLiteral("o_total_amt")).Clear();
        return;
    }
    FOrder.SetTotalAmount(total);
}

bool TDmOrder::AuthoriseIfAllowed()
{
    return FOrder.CheckAuthorisation();
}

void TDmOrder::PreviewOrder()
{
    // Posted first, so the report, read in TMain, includes the header's changes.
    if (FOrder.IsEditing())
        FOrder.Save();
    DM->PrintOrder(FOrder.Id(), TMain, true);
}

void TDmOrder::SaveOrder()
{
    // Posted before UpdateTotalFromLines, so the database totals the lines as posted.
    PostPending();
    FOrder.UpdateTotalFromLines();
    // The total the database just wrote, so that the next change of this order is not
    // taken for another workstation's.
    FOrder.Data()->Refresh();
    DM->CommitWork(TMain);
}

void TDmOrder::DeleteOrder()
{
    // The savepoint lets a failure undo only the partial delete, leaving earlier uncommitted work
    // in TMain in place.
    FOrder.ExecSQL(QStringLiteral("savepoint order_delete"), {}, {});
    try {
        FOrder.DeleteOrderWithLines();
    } catch (...) {
        // The lines go back with their order.
        FOrder.ExecSQL(QStringLiteral("rollback to savepoint order_delete"), {}, {});
        // Rethrown after the rollback, so the caller still sees the failure.
        throw;
    }
    // On success the savepoint is released; the delete stays pending until the next commit or
    // rollback.
    FOrder.ExecSQL(QStringLiteral("release savepoint order_delete"), {}, {});
}

void TDmOrder::CancelChanges()
{
    DM->RollbackWork(TMain);
}

bool TDmOrder::CanEditOrder()
{
    if (FOrder.IsInvoiced())
        return false;
    // Compared as Currency, so a total equal to the level, 100.00 against 100.00, is still
    // editable.
    return Currency::fromDouble(FOrder.UserAuthorisationLevel()) >=
           Currency::fromDouble(FOrder.TotalAmount());
}

qint64 TDmOrder::AddPerson(const QString &name)
{
    // No owner is given: the object lives only for this call, on this module's context and
    // transaction.
    TPerson person(nullptr, Context());
    person.New();
    person.SetPersonName(name);
    // Read before Save, so op_id must already hold the id once New has run.
    const qint64 id = person.PersonId();
    person.Save();
    return id;
}

void TDmOrder::PostPending()
{
    TOrderLines &lines = FOrder.Lines();
    if (lines.IsEditing())
        lines.Save();
    if (FOrder.IsEditing())
        FOrder.Save();
}

QString TIncompleteLine::Message() const
{
    // Example: a line "Paper" missing its quantity gives: The line "Paper" has no Quantity: enter
    // its quantity, or remove the line.
    const bool price = Field == QLatin1String("ol_unit_price");
    return QStringLiteral("The line \"%1\" has no %2: enter its %3, or remove the line.")
        .arg(Description, price ? QStringLiteral("Unit Price") : QStringLiteral("Quantity"),
             price ? QStringLiteral("unit price") : QStringLiteral("quantity"));
}

TIncompleteLine TDmOrder::FirstIncompleteLine()
{
    TIncompleteLine found;
    TData *lines = FOrder.Lines().Data();
    // With the lines closed, Row stays -1 and no line is reported.
    if (!lines->Active())
        return found;
    // The lines of one order are few: all of them are looked at.
    lines->FetchAll();
    const int desc = lines->FieldIndex(QStringLiteral("ol_item_desc"));
    const int price = lines->FieldIndex(QStringLiteral("ol_unit_price"));
    const int quantity = lines->FieldIndex(QStringLiteral("ol_quantity"));
    const bool editing =
        lines->GetState() == TData::State::Edit || lines->GetState() == TData::State::Insert;
    const auto empty = [](const QVariant &v) { return !v.isValid() || v.isNull(); };
    for (int row = 0; row < lines->RecordCount(); ++row) {
        // The row being edited or inserted is read through CurrentValue, so values typed but not
        // yet posted are judged.
        const bool current = editing && row == lines->RecNo();
        const auto at = [&](int column) {
            return current ? lines->CurrentValue(column) : lines->Value(row, column);
        };
        const QString text = at(desc).toString().trimmed();
        // A line with a blank description is never reported, whatever its price and quantity.
        if (text.isEmpty())
            continue;
        // The unit price is checked first, so a line lacking both is reported for its unit price.
        if (empty(at(price)))
            found.Field = QStringLiteral("ol_unit_price");
        else if (empty(at(quantity)))
            found.Field = QStringLiteral("ol_quantity");
        else
            continue;
        found.Row = row;
        // Inner runs of whitespace collapse to one space for the message.
        found.Description = text.simplified();
        break;
    }
    return found;
}

bool TDmOrder::SaveNewOrder(bool preview)
{
    // The check runs before PostPending, so a refusal leaves nothing posted.
    if (const TIncompleteLine line = FirstIncompleteLine(); line.Row >= 0)
        throw Failure(line.Message());
    PostPending();
    // A save that failed after numbering the order keeps its number for the next try.
    if (PONumOrder() == 1 && FOrder.OrderNumber().isEmpty())
        FOrder.AssignOrderNumber();
    RecalcOrderTotal();
    // Totalled first, so the authorisation check sees the new total.
    const bool authorised = AuthoriseIfAllowed();
    if (authorised && preview)
        PreviewOrder();
    SaveOrder();
    return authorised;
}

bool TDmOrder::SaveEditedOrder()
{
    if (const TIncompleteLine line = FirstIncompleteLine(); line.Row >= 0)
        throw Failure(line.Message());
    PostPending();
    RecalcOrderTotal();
    // On refusal nothing is committed; the posted changes stay pending in TMain.
    if (!AuthoriseIfAllowed())
        return false;
    SaveOrder();
    return true;
}

int TDmOrder::UnitDecimals()
{
    return Settings().UnitDecimals();
}

QString TDmOrder::UnitPriceFormat()
{
    return Settings().UnitPriceFormat();
}

QString TDmOrder::PriceFormat()
{
    return Settings().PriceFormat();
}

int TDmOrder::PONumOrder()
{
    return Settings().PONumOrder();
}

QString TDmOrder::AuthorisationRequestSubject()
{
    return QStringLiteral("PO Authorisation Request for : ") + FOrder.OrderNumber();
}

QString TDmOrder::AuthorisationRequestBody()
{
    // Only the date part is used, in the system locale's long format.
    const QString date = QLocale::system().toString(FOrder.OrderDate().date(), QLocale::LongFormat);
    return QStringLiteral("Could you please authorise the following Purchase Order:\n"
                          "\n"
                          "    Purchase Order Number : %1\n"
                          "    Ordered               : %2\n"
                          "    Vendor                : %3\n"
                          "\n")
        .arg(FOrder.OrderNumber(), date, FOrder.Vendor().VendorName());
}
