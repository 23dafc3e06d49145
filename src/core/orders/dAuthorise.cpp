/*
 * Backs the authorisation screen on its transaction TMain, with one order whose updates write only
 * the three authorisation columns. The stateChanged hook collects each order id that enters Edit.
 * SaveAuthorisations re-reads each collected row, locked, in TMain and compares it with the
 * committed row read in another transaction. It keeps changes within the user's level and writes
 * the committed values back over the rest, then commits once. CancelChanges empties the set and
 * rolls TMain back.
 */
#include "dAuthorise.h"

#include "base/OrderNumber.h"
#include "data/cSimpleData.h"
#include "fb/Statement.h"

#include <algorithm>

namespace {

QVariant id(qint64 value)
{
    // Wrapped as qlonglong so the id binds as a 64-bit integer parameter.
    return QVariant::fromValue<qlonglong>(value);
}

bool isNull(const QVariant &value)
{
    return !value.isValid() || value.isNull();
}

bool sameId(const QVariant &a, const QVariant &b)
{
    // Two NULLs match, a NULL never matches a value, and two values match when they are equal as
    // 64-bit integers.
    return isNull(a) ? isNull(b) : !isNull(b) && a.toLongLong() == b.toLongLong();
}

bool sameTime(const QVariant &a, const QVariant &b)
{
    return isNull(a) ? isNull(b) : !isNull(b) && a.toDateTime() == b.toDateTime();
}

} // namespace

TDmAuthorise::TDmAuthorise(QObject *owner) : TDmBase(owner), FOrder(this, Context())
{
    // The screen changes nothing but the authorisation: written alone, by id, so it can
    // never put back what another workstation wrote to the order's other columns, and
    // a flag another workstation changed meanwhile is reported instead of overwritten.
    FOrder.Data()->SetUpdateSQL(
        QStringLiteral("update orders set o_authorised = ?o_authorised, "
                       "o_authorised_user_id = ?o_authorised_user_id, "
                       "o_authorise_date = ?o_authorise_date where o_id = ?o_id"));
    // Every edit of the order is a tick or an untick, to be checked again at save.
    TData *order = FOrder.Data();
    connect(order, &TData::stateChanged, this, [this, order] {
        // Only the move into Edit is counted; the set keeps each id once, however often the order
        // is edited.
        if (order->GetState() == TData::State::Edit)
            FChanged.insert(order->FieldByName(QStringLiteral("o_id")).AsInteger());
    });
}

TDmAuthorise::~TDmAuthorise() = default;

TPList TDmAuthorise::UnauthorisedOrderList()
{
    TPList list;
    // The is-null test is separate because a NULL flag makes the <> comparison unknown rather than
    // true.
    DM->FillOrderList(QStringLiteral("select o.o_id, o.o_order_number, o_total_amt from orders o "
                                     "where ( (o.o_authorised <> 'T') or (o.o_authorised is null) "
                                     "or (o.o_authorised = '') ) order by ") +
                          OrderNumber::sqlOrder(QStringLiteral("o.o_order_number")),
                      list, TMain);
    return list;
}

TPList TDmAuthorise::VendorList()
{
    TPList list;
    DM->VendorList(list, TMain);
    return list;
}

bool TDmAuthorise::AuthoriseCurrentOrder()
{
    // The result is taken before posting, and nothing is committed here: SaveAuthorisations or
    // CancelChanges settles it.
    const bool authorised = FOrder.CheckAuthorisation();
    FOrder.Save();
    return authorised;
}

TDmAuthorise::Stored TDmAuthorise::committed(qint64 orderId)
{
    Stored stored;
    // The statement runs on the scope's own transaction, not TMain, so TMain's uncommitted change
    // is not seen; with no row, Found stays false and the three values stay invalid.
    fb::TransactionScope scope(DM->DB);
    fb::Statement s(DM->DB, QStringLiteral("select o_authorised, o_authorised_user_id, "
                                           "o_authorise_date from orders where o_id = ?"));
    s.setValue(0, id(orderId));
    s.openCursor(scope.transaction());
    if (s.fetchNext()) {
        stored.Found = true;
        stored.Flag = s.column(0).toVariant();
        stored.UserId = s.column(1).toVariant();
        stored.Date = s.column(2).toVariant();
    }
    s.closeCursor();
    return stored;
}

TAuthorisationSave TDmAuthorise::SaveAuthorisations()
{
    FOrder.Save();
    TAuthorisationSave result;
    result.Level = Currency::fromDouble(FOrder.UserAuthorisationLevel());
    QList<qint64> changed = FChanged.values();
    // Sorted, so the rows are locked in ascending id order on each save.
    std::sort(changed.begin(), changed.end());
    bool refreshShown = false;
    for (const qint64 orderId : changed) {
        TSimpleData now(&DM->DB, &TMain);
        now.Prepare(QStringLiteral("select o_order_number, o_total_amt, o_authorised, "
                                   "o_authorised_user_id, o_authorise_date from orders "
                                   "where o_id = :1 with lock"),
                    {id(orderId)}, {"n"});
        now.Execute();
        if (now.RecordCount() == 0)
            continue;
        const QString number = now.Field(0).AsString();
        // A NULL total becomes a default Currency before the comparison with the level.
        const Currency total =
            now.Field(1).IsNull() ? Currency() : Currency::fromDouble(now.Field(1).AsFloat());
        const QString flag = now.Field(2).AsString();
        const QVariant userId = now.Field(3).Value();
        const QVariant date = now.Field(4).Value();
        now.Close();
        const Stored stored = committed(orderId);
        if (stored.Found && stored.Flag.toString() == flag && sameId(stored.UserId, userId) &&
            sameTime(stored.Date, date))
            continue; // ticked and unticked again: nothing to save
        // Example with a level of 500.00: a total of 500.00 or 499.99 is counted as saved, while
        // 500.01 is refused and put back.
        if (total <= result.Level) {
            ++result.Saved;
            continue;
        }
        // Authorise records the flag as TMain holds it, so "T" means a refused tick and anything
        // else a refused untick.
        result.Refused.push_back({number, flag == QLatin1String("T"), total});
        // As stored, NULLs included.
        fb::Statement back(DM->DB, QStringLiteral("update orders set o_authorised = ?, "
                                                  "o_authorised_user_id = ?, "
                                                  "o_authorise_date = ? where o_id = ?"));
        const QVariantList values{stored.Flag, stored.UserId, stored.Date, id(orderId)};
        for (int i = 0; i < values.size(); ++i)
            back.setValue(i, values[i]);
        back.execute(TMain);
        // Active and non-empty are checked first, so Id() is read only from a loaded row.
        if (FOrder.Data()->Active() && !FOrder.Data()->IsEmpty() && FOrder.Id() == orderId)
            refreshShown = true;
    }
    // The order shown reads as stored again.
    if (refreshShown)
        FOrder.Data()->Refresh();
    // One commit covers both the saved changes and the values put back for refused ones.
    DM->CommitWork(TMain);
    FChanged.clear();
    return result;
}

void TDmAuthorise::CancelChanges()
{
    FChanged.clear();
    DM->RollbackWork(TMain);
}
