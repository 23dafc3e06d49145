/*
 * Business objects for purchase orders and their lines, over the orders and order_lines tables.
 * Field values are read and written on the current row through Get and Set. Sums, deletes and flag
 * updates run as SQL in the object's context. Yes/no columns hold the texts "T" and "F". TOrder
 * creates its TOrderLines and TVendor on first use, in its own context, and reloads them as its
 * current order changes.
 */
#include "cOrders.h"

#include "base/Currency.h"
#include "base/OrderNumber.h"
#include "reference/cVendor.h"

namespace {

// A flag reads as true only when it is exactly "T"; any other value, including null, reads false.
const QString True = QStringLiteral("T");
const QString False = QStringLiteral("F");

QString flag(bool value)
{
    return value ? True : False;
}

// Ids are bound as qlonglong, matching the "n" type tags passed with them.
QVariant id(qint64 value)
{
    return QVariant::fromValue<qlonglong>(value);
}

} // namespace

// --- TOrderLines ---------------------------------------------------------------------------

TOrderLines::TOrderLines(QObject *owner, const TBOContext &context) : TCBOBase(owner, context)
{
    UseFamily(Catalogue::OrderLines);
}

qint64 TOrderLines::LineOrderId()
{
    return Get(QStringLiteral("ol_order_id")).AsInteger();
}

void TOrderLines::SetLineOrderId(qint64 orderId)
{
    Data()->FieldByName(QStringLiteral("ol_order_id")).SetValue(id(orderId));
}

void TOrderLines::SetLineAccountCodeId(qint64 value)
{
    Set(QStringLiteral("ol_account_code_id"), id(value));
}

void TOrderLines::SetLineJobCodeId(qint64 value)
{
    Set(QStringLiteral("ol_job_code_id"), id(value));
}

void TOrderLines::NewLine()
{
    TData *data = Data();
    if (!data->Active())
        data->Open();
    // When the first Append does not leave the data set in insert state, a second Append is tried,
    // so that the price below is set on an inserted row.
    data->Append();
    if (data->GetState() != TData::State::Insert)
        data->Append();
    data->FieldByName(QStringLiteral("ol_price")).SetValue(0.0);
}

void TOrderLines::LoadOrderLines(qint64 orderId)
{
    Load(QStringLiteral("select * from order_lines where ol_order_id = :1"), {id(orderId)}, {"n"});
}

void TOrderLines::DeleteLinesOfOrder(qint64 orderId)
{
    ExecSQL(QStringLiteral("delete from order_lines where ol_order_id = :1"), {id(orderId)}, {"n"});
}

double TOrderLines::LinesTotal()
{
    // Sums only posted rows in the database, for the current line's order, so an edit not yet
    // posted is not counted.
    const QVariant total = SelectValue(
        QStringLiteral("select sum(ol_price) ol_price from order_lines where  ol_order_id = :1"),
        {id(LineOrderId())}, {"n"});
    return total.toDouble();
}

double TOrderLines::ComputeLinePrice()
{
    if (!IsEditing())
        Edit();
    // Both factors become Currency before multiplying. With quantity 3 and unit price 0.1, the
    // product is 0.3, not the double 0.30000000000000004.
    const Currency quantity = Currency::fromDouble(Get(QStringLiteral("ol_quantity")).AsFloat());
    const Currency unitPrice = Currency::fromDouble(Get(QStringLiteral("ol_unit_price")).AsFloat());
    const double price = (quantity * unitPrice).toDouble();
    Set(QStringLiteral("ol_price"), price);
    return price;
}

// --- TOrder --------------------------------------------------------------------------------

TOrder::TOrder(QObject *owner, const TBOContext &context) : TCBOBase(owner, context)
{
    UseFamily(Catalogue::Orders);
}

TOrder::~TOrder() = default;

qint64 TOrder::Id()
{
    return Get(QStringLiteral("o_id")).AsInteger();
}

qint64 TOrder::VendorId()
{
    return Get(QStringLiteral("o_vendor_id")).AsInteger();
}

QString TOrder::OrderNumber()
{
    return Get(QStringLiteral("o_order_number")).AsString();
}

void TOrder::SetOrderNumber(const QString &value)
{
    Set(QStringLiteral("o_order_number"), value);
}

QDateTime TOrder::OrderDate()
{
    return Get(QStringLiteral("o_order_date")).AsDateTime();
}

void TOrder::SetOrderDate(const QDateTime &value)
{
    Set(QStringLiteral("o_order_date"), value);
}

QDateTime TOrder::CreatedDate()
{
    return Get(QStringLiteral("o_date")).AsDateTime();
}

void TOrder::SetCreatedDate(const QDateTime &value)
{
    Set(QStringLiteral("o_date"), value);
}

double TOrder::TotalAmount()
{
    return Get(QStringLiteral("o_total_amt")).AsFloat();
}

void TOrder::SetTotalAmount(double value)
{
    Set(QStringLiteral("o_total_amt"), value);
}

qint64 TOrder::AuthorisedUserId()
{
    return Get(QStringLiteral("o_authorised_user_id")).AsInteger();
}

void TOrder::SetAuthorisedUserId(qint64 value)
{
    Set(QStringLiteral("o_authorised_user_id"), id(value));
}

bool TOrder::IsAuthorised()
{
    return Get(QStringLiteral("o_authorised")).AsString() == True;
}

void TOrder::SetAuthorised(bool value)
{
    Set(QStringLiteral("o_authorised"), flag(value));
}

bool TOrder::IsInvoiced()
{
    return Get(QStringLiteral("o_invoiced")).AsString() == True;
}

void TOrder::SetInvoiced(bool value)
{
    Set(QStringLiteral("o_invoiced"), flag(value));
}

void TOrder::SetPartial(bool value)
{
    Set(QStringLiteral("o_partial"), flag(value));
}

void TOrder::SetPrinted(bool value)
{
    Set(QStringLiteral("o_printed"), flag(value));
}

void TOrder::SetAuthoriseDate(const QDateTime &value)
{
    Set(QStringLiteral("o_authorise_date"), value);
}

void TOrder::SetInvoiceDate(const QDateTime &value)
{
    Set(QStringLiteral("o_date_invoice"), value);
}

void TOrder::SetPrintedDate(const QDateTime &value)
{
    Set(QStringLiteral("o_printed_date"), value);
}

void TOrder::NewOrder()
{
    TCBOBase::New();
    ApplyNewOrderDefaults();
}

void TOrder::ApplyNewOrderDefaults()
{
    // The number is drawn here only when the PONumOrder setting is 0; otherwise the new order gets
    // no number from this method.
    if (Settings().PONumOrder() == 0)
        AssignOrderNumber();
    SetCreatedDate(QDateTime::currentDateTime());
    // The order date copies the created date just set, so both carry the same moment.
    SetOrderDate(CreatedDate());
    SetInvoiced(false);
    SetPartial(false);
    SetPrinted(false);
    SetAuthorised(false);
}

QString TOrder::AssignOrderNumber()
{
    const qint64 drawn = Data()->GetSeq(QStringLiteral("purchase_no"));
    // A drawn value of 57 with the prefix "PO" gives "PO10057".
    const QString number = Settings().OrderPrefix() + QString::number(drawn + 10000);
    SetOrderNumber(number);
    return number;
}

void TOrder::LoadOrder(qint64 orderId)
{
    Load(QStringLiteral("select * from orders where o_id = :1"), {id(orderId)}, {"n"});
}

bool TOrder::findBy(const QString &sql, const QString &value)
{
    // Order and requisition numbers are both 30 characters wide.
    if (!FitsColumn(value, 30))
        return false;
    const std::optional<QVariant> found = FindValue(sql, {value}, {"s"});
    if (!found)
        return false;
    // The order is loaded by the id the query gives back, replacing what the object held.
    LoadOrder(found->toLongLong());
    return true;
}

bool TOrder::FindOrderByNumber(const QString &number)
{
    return findBy(QStringLiteral("select * from orders where o_order_number = :1"), number);
}

bool TOrder::FindOrderByRequisition(const QString &number)
{
    return findBy(QStringLiteral("select * from orders where o_requisition_number = :1"), number);
}

qint64 TOrder::FirstOrderId(const TBOContext &context)
{
    // A temporary order object in the given context runs the query and is discarded.
    TOrder order(nullptr, context);
    return order.SelectValue(QStringLiteral("select first 1 o_id from orders order by o_id asc"))
        .toLongLong();
}

void TOrder::LoadAuthorisedOrders()
{
    // Ordered by the expression OrderNumber::sqlOrder builds for the number column, not by plain
    // text comparison.
    Load(QStringLiteral("select * from orders where o_authorised = :1 order by ") +
             OrderNumber::sqlOrder(QStringLiteral("o_order_number")),
         {True}, {"s"});
}

void TOrder::LoadUnprintedOrders()
{
    // Both markers are the first parameter, so "T" is bound to each.
    Load(QStringLiteral("select * from orders where o_printed <> :1 and    o_authorised = :1 "
                        "order by o_order_date desc"),
         {True}, {"s"});
}

double TOrder::UserAuthorisationLevel()
{
    // The level is looked up for the logged-on user, not for the order's authoriser.
    return SelectValue(QStringLiteral("select u_authorisation_level from users where u_id = :1"),
                       {id(LoggedOnUserId())}, {"n"})
        .toDouble();
}

bool TOrder::CheckAuthorisation()
{
    // The database sums the lines as doubles, so a total shown as 1,000.00 may be
    // 1000.0000000000001: both sides are compared as the amounts they stand for.
    const Currency total = Currency::fromDouble(TotalAmount());
    const Currency level = Currency::fromDouble(UserAuthorisationLevel());
    // With a level of 1000 and a total of 1000.0000000000001, both become 1000.0000, so the order
    // is authorised.
    if (level >= total) {
        SetAuthorised(true);
        SetAuthorisedUserId(LoggedOnUserId());
        SetAuthoriseDate(QDateTime::currentDateTime());
        return true;
    }
    // Only the flag is cleared; an earlier authoriser's id and date stay as they were.
    SetAuthorised(false);
    return false;
}

void TOrder::UpdateTotalFromLines()
{
    // Writes the sum of the posted lines in the database only; this object's loaded values are not
    // reloaded here. With no lines the sum is null.
    ExecSQL(QStringLiteral("update orders o set o.o_total_amt = (select sum(ol_price) from "
                           "order_lines                                  where ol_order_id = "
                           "o.o_id) where o.o_id = :1"),
            {id(Id())}, {"n"});
}

void TOrder::DeleteOrderWithLines()
{
    const qint64 orderId = Id();
    // Lines are deleted first, so no line is left pointing at an order that no longer exists.
    Lines().DeleteLinesOfOrder(orderId);
    ExecSQL(QStringLiteral("delete from orders where o_id = :1"), {id(orderId)}, {"n"});
}

bool TOrder::OrderExists(qint64 orderId)
{
    return SelectValue(QStringLiteral("select count(*) from orders where o_id = :1"), {id(orderId)},
                       {"n"})
               .toLongLong() > 0;
}

void TOrder::MarkPrinted(qint64 orderId)
{
    // Sets only the flag; the printed date is left unchanged.
    ExecSQL(QStringLiteral("update orders set o_printed = :1 where o_id = :2"), {True, id(orderId)},
            {"s", "n"});
}

QString TOrder::AuthorisedUserName()
{
    const std::optional<QVariant> name =
        FindValue(QStringLiteral("select u_name from users where u_id = :1"),
                  {id(AuthorisedUserId())}, {"n"});
    // Gives empty text when no user row has the authoriser's id.
    return name ? name->toString() : QString();
}

TOrderLines &TOrder::Lines()
{
    // The first call creates the lines and loads those of the current order.
    if (!FLines) {
        FLines = std::make_unique<TOrderLines>(nullptr, Context());
        FLines->LoadOrderLines(Id());
    } else if (Id() != FLines->LineOrderId() && !FLines->IsEditing()) {
        FLines->LoadOrderLines(Id());
    }
    return *FLines;
}

TVendor &TOrder::Vendor()
{
    if (!FVendor)
        FVendor = std::make_unique<TVendor>(nullptr, Context());
    // The vendor is reloaded on every call, so it always follows the current order's vendor id.
    FVendor->LoadVendor(VendorId());
    return *FVendor;
}
