/*
 * Runs the stress drivers' shared work: it creates and seeds a database, saves through the
 * screens' data modules with random choices, and checks the database afterwards. A Workstation
 * owns a TDM connection and a RecordingSeam. Each save method builds its own screen data module
 * and edits through it. On any exception it cancels that module's changes and rethrows, and it
 * returns a Saved kind and key only after the save went through. checkInvariants and
 * checkCommitted read through rows(), one transaction per query, and compare stored totals and
 * counters with sums worked out here. The seeded counters (settings, vendor phones, role
 * description) start at zero so that each save adds one.
 */
#include "StressWork.h"

#include "admin/dRoles.h"
#include "admin/dSetup.h"
#include "base/Currency.h"
#include "base/Failure.h"
#include "data/cConfig.h"
#include "data/cData.h"
#include "data/schema.h"
#include "fb/Statement.h"
#include "fb/Transaction.h"
#include "invoices/BatchAmounts.h"
#include "invoices/ExportSelection.h"
#include "invoices/VendorImport.h"
#include "invoices/dExportBatch.h"
#include "invoices/dInvoice.h"
#include "orders/dAuthorise.h"
#include "orders/dOrder.h"
#include "reference/dVendor.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QTemporaryFile>
#include <map>
#include <set>

namespace stress {

const QStringList CounterSettings = {QStringLiteral("SiteName"), QStringLiteral("ContactName"),
                                     QStringLiteral("ContactPhone")};

namespace {

const QString SuperPassword = QStringLiteral("Stress-Pw-1");
// The commands whose rights the role saves toggle.
const QStringList RoleCommands = {QStringLiteral("StressA"), QStringLiteral("StressB")};

// Runs one statement with positional values in a transaction scope of its own; commit is reached
// only after execute returns, so a throwing statement is never committed here.
void run(fb::Attachment &db, const QString &sql, const QVariantList &values = {})
{
    fb::TransactionScope scope(db);
    fb::Statement s(db, sql);
    for (int i = 0; i < values.size(); ++i)
        s.setValue(i, values[i]);
    s.execute(scope.transaction());
    scope.commit();
}

// Goes through double into Currency so that database amounts compare at Currency's precision; a
// null value, such as a sum over no rows, becomes zero.
Currency money(const QVariant &v)
{
    return Currency::fromDouble(v.toDouble());
}

} // namespace

// Seeds vendors 1 to SharedVendors + 2, that is 1 to 5: raiseOrder picks among all five,
// changeVendor among the first three, and importVendors updates "Vendor 5". Each phone starts at
// "0" because changeVendor counts saves in it.
void createDatabase(const Target &target)
{
    fb::Attachment db;
    Schema::createDatabase(db, target.database, target.user, target.password, SuperPassword);
    for (int v = 1; v <= SharedVendors + 2; ++v)
        run(db, "insert into vendors (v_id, v_name, v_cfacs_code, v_phone1) values (?, ?, ?, '0')",
            {v, QStringLiteral("Vendor %1").arg(v), QStringLiteral("V%1").arg(v)});
    run(db, "insert into order_people (op_id, op_name) values (1, 'Pat Smith')");
    run(db, "insert into order_people (op_id, op_name) values (2, 'Sam Jones')");
    run(db, "insert into vat_rate (vr_id, vr_code, vr_rate) values (1, 'SR', 0.175)");
    run(db, "insert into vat_rate (vr_id, vr_code, vr_rate) values (2, 'ZR', 0)");
    run(db, "insert into account_codes (ac_id, ac_code, ac_desc) values (1, 'AC1', 'General')");
    run(db, "insert into job_codes (jc_id, jc_code, jc_desc) values (1, 'JC1', 'General')");
    // Raises every user present before the clerk is added; the clerk, inserted next with level 0,
    // stays below every order amount, so the clerk's orders wait for authorisation.
    run(db, "update users set u_authorisation_level = 1000000000");
    // A clerk whose orders wait for authorisation.
    run(db, "insert into users (u_id, u_role_id, u_name, u_user_name, u_password, "
            "u_authorisation_level) select 2, r_id, 'Clerk', 'Clerk', 'none', 0 from roles "
            "where r_name = 'Administrator'");
    // Role 2's description "0" is the count changeRole raises, and each RoleCommands entry gets a
    // permission row so that changeRole finds stored rights for it.
    run(db, "insert into roles (r_id, r_name, r_desc) values (2, 'Stress', '0')");
    for (const QString &command : RoleCommands)
        run(db,
            "insert into permissions (p_id, p_role_id, p_name, p_can_view, p_can_insert, "
            "p_can_update, p_can_delete) values (gen_id(p_id, 1), 2, ?, 'F', 'F', 'F', 'F')",
            {command});
    // Update or insert replaces whatever row the schema already holds for the key, so the values
    // here win either way.
    for (const QString &key : {QStringLiteral("OrderPrefix"), QStringLiteral("PONumOrder")})
        run(db, "update or insert into setup (s_name, s_param) values (?, ?) matching (s_name)",
            {key, key == u"OrderPrefix" ? QStringLiteral("PO") : QStringLiteral("1")});
    // Each counter setting starts at "0", so all three are equal before any save.
    for (const QString &key : CounterSettings)
        run(db, "update or insert into setup (s_name, s_param) values (?, '0') matching (s_name)",
            {key});
    // Restarting the sequences at 1000 keeps the ids that saves create (new buyers, new vendors)
    // clear of the fixed ids inserted above.
    for (const char *generator : {"v_id", "op_id", "u_id", "r_id"})
        run(db, QStringLiteral("alter sequence %1 restart with 1000").arg(generator));
    db.disconnect();
}

// Column count is taken once from the output layout and every column of every fetched row is read
// as a QVariant. Callers use value(0) on the result, so an empty result gives a null value instead
// of going out of range.
QList<QVariantList> rows(fb::Attachment &db, const QString &sql, const QVariantList &values)
{
    fb::TransactionScope scope(db);
    fb::Statement s(db, sql);
    for (int i = 0; i < values.size(); ++i)
        s.setValue(i, values[i]);
    s.openCursor(scope.transaction());
    QList<QVariantList> result;
    const int columns = int(s.outputLayout().columns.size());
    while (s.fetchNext()) {
        QVariantList row;
        for (int c = 0; c < columns; ++c)
            row << s.column(c).toVariant();
        result << row;
    }
    return result;
}

// --- RecordingSeam ---------------------------------------------------------------------

RecordingSeam::RecordingSeam()
{
    // Installed for this object's lifetime; the destructor installs nullptr again.
    kit::Seam::install(this);
}

RecordingSeam::~RecordingSeam()
{
    kit::Seam::install(nullptr);
}

// Answers Yes whenever Yes is among the buttons and Ok otherwise, even when Ok was not offered;
// the text is recorded first.
kit::MsgButton RecordingSeam::message(kit::MsgType, const QString &text, kit::MsgButtons buttons)
{
    FShown << text;
    if (buttons.testFlag(kit::MsgButton::Yes))
        return kit::MsgButton::Yes;
    return kit::MsgButton::Ok;
}

// Swapping leaves FShown empty, so the next take returns only messages shown after this one.
QStringList RecordingSeam::take()
{
    QStringList shown;
    shown.swap(FShown);
    return shown;
}

// --- Workstation -----------------------------------------------------------------------

Workstation::Workstation(const Target &target, const QString &tag, quint32 seed)
    : FTarget(target), FTag(tag), FRandom(seed), FDm(std::make_unique<TDM>())
{
    // Saves run as user 1, whose authorisation level createDatabase raised to the top.
    FDm->DB.connect(target.database, target.user, target.password);
    FDm->UserId = 1;
}

Workstation::~Workstation() = default;

void Workstation::reconnect()
{
    // The data module's transactions die with its connection: a new module, as the
    // application's reconnect gives a new session.
    FDm.reset();
    // The old module is destroyed before the new one connects, so this workstation never holds two
    // connections at once.
    FDm = std::make_unique<TDM>();
    FDm->DB.connect(FTarget.database, FTarget.user, FTarget.password);
    FDm->UserId = 1;
}

// Builds a name unique to this workstation: with tag "w3" and a serial of 6 before the call,
// next("Item") gives "Item w3-7". The serial is raised first, so the first name ends in 1.
QString Workstation::next(const QString &what)
{
    return QStringLiteral("%1 %2-%3").arg(what, FTag).arg(++FSerial);
}

Saved Workstation::raiseOrder()
{
    TDmOrder dm;
    // A quarter of the orders is raised by the clerk, whose orders wait for authorisation.
    const bool clerk = FRandom.bounded(4) == 0;
    // User 2 is the clerk at level 0.
    FDm->UserId = clerk ? 2 : 1;
    // Puts user 1 back whether the save returns or throws.
    const auto asSuper = qScopeGuard([this] { FDm->UserId = 1; });
    dm.StartNewOrder();
    // Buyers 1 and 2 are the seeded people. One time in four a new buyer is added, which
    // checkInvariants requires to end up on an order, so a failed save must not leave it behind.
    qint64 buyer = 1 + FRandom.bounded(2);
    if (FRandom.bounded(4) == 0)
        buyer = dm.AddPerson(next(QStringLiteral("Buyer")));
    TData *order = dm.Order().Data();
    if (order->GetState() == TData::State::Browse)
        order->Edit();
    // A vendor id from 1 to 5, all of them seeded.
    order->FieldByName(QStringLiteral("o_vendor_id")).SetAsInteger(1 + FRandom.bounded(5));
    order->FieldByName(QStringLiteral("o_ordered_by")).SetAsInteger(buyer);
    // Between 2 and 6 lines.
    const int lines = 2 + FRandom.bounded(5);
    for (int i = 0; i < lines; ++i) {
        dm.AddLine();
        TData *line = dm.Lines().Data();
        line->FieldByName(QStringLiteral("ol_item_desc")).SetValue(next(QStringLiteral("Item")));
        // The first line starts at one, which the correction count is checked against.
        line->FieldByName(QStringLiteral("ol_quantity"))
            .SetValue(i == 0 ? 1.0 : double(1 + FRandom.bounded(9)));
        // Whole cents from 0.00 to 999.99.
        line->FieldByName(QStringLiteral("ol_unit_price"))
            .SetValue(double(FRandom.bounded(100000)) / 100.0);
        // Called after both quantity and unit price are set on the line.
        dm.UpdateLinePrice();
    }
    try {
        dm.SaveNewOrder(false);
    } catch (...) {
        dm.CancelChanges();
        throw;
    }
    return {QStringLiteral("order"), QString::number(dm.Order().Id())};
}

Saved Workstation::correctOrder()
{
    TDmOrder dm;
    const TPList open = dm.UninvoicedOrderList();
    if (open.empty())
        return {};
    // Any uninvoiced order, chosen at random.
    const qint64 id = open[size_t(FRandom.bounded(int(open.size())))].Key.toLongLong();
    dm.Order().LoadOrder(id);
    TData *line = dm.Lines().Data();
    // An empty Saved means nothing was changed: the order vanished, has no lines, or may not be
    // edited.
    if (dm.Order().Data()->IsEmpty() || line->IsEmpty() || !dm.CanEditOrder())
        return {};
    try {
        // Always the order's first line (the lowest key), so that the line's quantity counts
        // the corrections every workstation saved on it.
        line->First();
        // The lowest ol_id is found by scanning every line instead of relying on the order the
        // lines come in.
        qint64 firstKey = line->FieldByName(QStringLiteral("ol_id")).AsInteger();
        for (; !line->Eof(); line->Next())
            firstKey = std::min(firstKey, line->FieldByName(QStringLiteral("ol_id")).AsInteger());
        if (!line->Locate(QStringLiteral("ol_id"), firstKey))
            return {};
        line->Edit();
        // Adds one to the quantity, so the first line's quantity is 1 plus the corrections saved
        // on it.
        line->FieldByName(QStringLiteral("ol_quantity"))
            .SetValue(line->FieldByName(QStringLiteral("ol_quantity")).AsFloat() + 1);
        dm.UpdateLinePrice();
        // A refused save is thrown as a failure, which the catch below cancels.
        if (!dm.SaveEditedOrder())
            throw Failure(QStringLiteral("The corrected order was over the level."));
    } catch (...) {
        dm.CancelChanges();
        throw;
    }
    return {QStringLiteral("correction"), QString::number(id)};
}

Saved Workstation::authoriseOrder()
{
    TDmAuthorise dm;
    const TPList waiting = dm.UnauthorisedOrderList();
    if (waiting.empty())
        return {};
    const qint64 id = waiting[size_t(FRandom.bounded(int(waiting.size())))].Key.toLongLong();
    try {
        dm.LoadOrder(id);
        // Returns empty when the order has gone or cannot be authorised by this user.
        if (dm.Order().Data()->IsEmpty() || !dm.AuthoriseCurrentOrder())
            return {};
        const TAuthorisationSave result = dm.SaveAuthorisations();
        // Nothing saved counts as nothing committed, so no Saved is reported.
        if (result.Saved == 0)
            return {};
    } catch (...) {
        dm.CancelChanges();
        throw;
    }
    return {QStringLiteral("authorisation"), QString::number(id)};
}

Saved Workstation::invoiceOrder(int among, bool closeOnlyFirst)
{
    TDmInvoice dm;
    TPList open;
    dm.OpenOrderList(open);
    if (open.empty())
        return {};
    // With among set to 3 and 10 open orders, only indexes 0 to 2 can be picked; among 0 lets all
    // 10 be picked.
    const int choices = among > 0 ? std::min(among, int(open.size())) : int(open.size());
    const qint64 orderId = open[size_t(FRandom.bounded(choices))].Key.toLongLong();
    // One invoice in three closes its order in part, but never when closeOnlyFirst is set.
    const bool partial = !closeOnlyFirst && FRandom.bounded(3) == 0;
    // Ok is false only when closeOnlyFirst is set and the question shows a non-zero amount already
    // paid; that answer leads to the Cancelled result below.
    dm.CloseOrderDialog = [partial, closeOnlyFirst](const TCloseQuestion &q) {
        TCloseAnswer answer;
        answer.Ok = !closeOnlyFirst || Currency::fromDouble(q.PreviouslyPaid) == Currency();
        answer.Close = !partial;
        answer.Partial = partial;
        return answer;
    };
    dm.StartNewInvoice();
    // Spaces are removed, so "INV w3-7" becomes "INVw3-7".
    dm.Invoice().SetInvoiceNumber(next(QStringLiteral("INV")).remove(u' '));
    dm.SetInvoiceOrder(orderId);
    if (!dm.CopyOrderLines(orderId)) {
        dm.CancelChanges();
        throw Failure(QStringLiteral("The order's lines could not be copied."));
    }
    // The total is read on the workstation's own connection in a separate transaction. If the
    // order row is missing, the empty list yields a total of 0.0.
    const QVariantList total =
        rows(FDm->DB, QStringLiteral("select o_total_amt from orders where o_id = ?"), {orderId})
            .value(0);
    const TCloseResult result =
        dm.SaveClosingInvoice(dm.Invoice().NetTotal(), total.value(0).toDouble());
    // Cancelled is a normal outcome and returns empty; any other result except Saved is a failure.
    if (result != TCloseResult::Saved) {
        dm.CancelChanges();
        if (result == TCloseResult::Cancelled)
            return {};
        throw Failure(QStringLiteral("The invoice was not saved."));
    }
    return {QStringLiteral("invoice"), QString::number(dm.Invoice().InvoiceId())};
}

Saved Workstation::makeBatch()
{
    TDmExportBatch dm;
    int ticked = 0;
    // Each offered invoice is ticked two times in three, and the ticks are counted so that an
    // empty selection can be cancelled below.
    dm.SelectInvoicesDialog = [this, &ticked](ExportSelection &selection, const QString &) {
        for (int i = 0; i < selection.count(); ++i)
            if (FRandom.bounded(3) != 0) {
                selection.setTicked(i, true);
                ++ticked;
            }
    };
    try {
        dm.CreateBatch();
        // With nothing ticked, the batch is cancelled instead of saved empty.
        if (ticked == 0) {
            dm.CancelChanges();
            return {};
        }
        dm.SaveBatch();
    } catch (...) {
        dm.CancelChanges();
        throw;
    }
    // Batches are keyed by their number, as checkCommitted looks them up.
    return {QStringLiteral("batch"), dm.Batch().Data()->FieldByName("eb_number").AsString()};
}

Saved Workstation::importVendors()
{
    // A mark such as "Importw3-9". The new vendors are named "Importw3-9/0", "Importw3-9/1" and so
    // on, which checkInvariants groups by the part before "/".
    const QString mark = next(QStringLiteral("Import")).remove(u' ');
    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/tavermoss-import-XXXXXX.csv"));
    if (!file.open())
        throw Failure(QStringLiteral("No temporary file for the supplier file."));
    // Between 2 and 5 new vendors, numbered from 0 so that the highest number plus one is their
    // count.
    const int fresh = 2 + FRandom.bounded(4);
    QByteArray csv;
    for (int i = 0; i < fresh; ++i)
        csv +=
            QStringLiteral("%1/%2,Contact,Street %2,Town,,,,0100 %2,\n").arg(mark).arg(i).toUtf8();
    // An existing vendor, updated by the load.
    csv += "Vendor 5,Updated contact,,,,,,0199,\n";
    // Flushed so that reading the file by name sees every byte written.
    file.write(csv);
    file.flush();
    TDmVendor module;
    TVendorImport import;
    import.ImportCsv(file.fileName());
    import.MarkNotLoadable(module.Vendor.NameSize());
    import.MarkDuplicates(module.ListVendors());
    import.Save(module);
    // The key "mark:count" is split at ":" by checkCommitted. The updated "Vendor 5" line is not
    // in the count.
    return {QStringLiteral("import"), QStringLiteral("%1:%2").arg(mark).arg(fresh)};
}

Saved Workstation::saveSettings()
{
    TDmSetup dm;
    // Each key is read once, as the Setup screen reads what it shows: the count written
    // is the one the save says it read. Read twice, another workstation's save committed
    // between the reads would be what this one claims to have read, and both would count.
    std::vector<TDmSetup::SettingWrite> writes;
    for (const QString &key : CounterSettings)
        writes.push_back({key, key, dm.Settings().ReadParam(key), QString()});
    // Every key gets the first key's read plus one: a read of "4" writes "5" to all three.
    const QString value = QString::number(writes.front().read.toLongLong() + 1);
    for (TDmSetup::SettingWrite &write : writes)
        write.value = value;
    try {
        dm.WriteSettings(writes);
        // Commits only after every write has succeeded.
        dm.CommitSettings();
    } catch (...) {
        dm.CancelSettings();
        throw;
    }
    return {QStringLiteral("settings"), value};
}

Saved Workstation::changeVendor()
{
    // Only the shared vendors 1 to 3.
    const qint64 id = 1 + FRandom.bounded(SharedVendors);
    TDmVendor dm;
    dm.LoadVendor(id);
    TData *vendor = dm.Vendor.Data();
    try {
        vendor->Edit();
        // The phone field holds the count of saves on this vendor.
        const qint64 count =
            vendor->FieldByName(QStringLiteral("v_phone1")).AsString().toLongLong();
        dm.Vendor.SetPhone1(QString::number(count + 1));
        dm.SaveVendor();
    } catch (...) {
        dm.CancelVendor();
        throw;
    }
    return {QStringLiteral("vendor"), QString::number(id)};
}

Saved Workstation::changeRole()
{
    TDmRoles dm;
    // Role 2 is the one createDatabase seeded, with rights on both RoleCommands.
    dm.LoadRole(2);
    const std::map<QString, TRole::Rights> stored = dm.Role.StoredPermissions();
    const QString command = RoleCommands[FRandom.bounded(int(RoleCommands.size()))];
    TDmRoles::RightsEdit edit;
    edit.name = command;
    edit.caption = command;
    // at() needs the command among the stored rights; createDatabase inserted a permission row for
    // each one.
    edit.read = stored.at(command);
    edit.wanted = *edit.read;
    // Only canView is flipped; the other rights are kept as read.
    edit.wanted.canView = !edit.wanted.canView;
    try {
        dm.Role.Data()->Edit();
        // The description count and the right are saved by the one call that follows.
        dm.Role.SetRoleDesc(QString::number(dm.Role.RoleDesc().toLongLong() + 1));
        dm.SaveRoleAndRights({edit});
    } catch (...) {
        dm.CancelRole();
        throw;
    }
    return {QStringLiteral("role"), command};
}

// --- Checks ----------------------------------------------------------------------------

QStringList checkInvariants(fb::Attachment &db)
{
    QStringList breaches;

    // Each order's total against the sum of its lines, in four-decimal currency.
    std::map<qint64, std::pair<Currency, int>> lineSums;
    // Line prices are summed per order id in Currency, so rounding matches the comparison below.
    for (const QVariantList &r : rows(db, "select ol_order_id, ol_price from order_lines")) {
        auto &sum = lineSums[r[0].toLongLong()];
        sum.first += money(r[1]);
        ++sum.second;
    }
    for (const QVariantList &r : rows(db, "select o_id, o_order_number, o_total_amt from orders")) {
        const auto found = lineSums.find(r[0].toLongLong());
        const bool hasLines = found != lineSums.end();
        const bool hasTotal = !r[2].isNull();
        // A breach when only one of lines and total exists, or both exist and differ: lines of
        // 1.10 and 2.20 against a total of 3.30 pass, against 3.31 fail.
        if (hasLines != hasTotal || (hasLines && found->second.first != money(r[2])))
            breaches << QStringLiteral("order %1: total %2, its lines come to %3")
                            .arg(r[1].toString(), hasTotal ? money(r[2]).toString() : "NULL",
                                 hasLines ? found->second.first.toString() : "nothing");
    }

    for (const QVariantList &r :
         rows(db, "select o_order_number from orders o where o_invoiced = 'T' and not exists "
                  "(select 1 from invoices where i_order_id = o.o_id)"))
        breaches << QStringLiteral("order %1 is invoiced without an invoice").arg(r[0].toString());

    // VAT per line is amount times rate, summed in SQL and then rounded through money. An invoice
    // with no lines has null sums, which compare as zero.
    for (const QVariantList &r :
         rows(db, "select i_invoice_number, i_net_total, i_vat_total, "
                  "(select sum(il_amount) from invoice_lines where il_invoice_id = i.i_id), "
                  "(select sum(il.il_amount * vr.vr_rate) from invoice_lines il "
                  "join vat_rate vr on vr.vr_id = il.il_vate_rate_id "
                  "where il.il_invoice_id = i.i_id) from invoices i")) {
        if (money(r[1]) != money(r[3]) || money(r[2]) != money(r[4]))
            breaches << QStringLiteral("invoice %1: net %2 and VAT %3, its lines %4 and %5")
                            .arg(r[0].toString(), money(r[1]).toString(), money(r[2]).toString(),
                                 money(r[3]).toString(), money(r[4]).toString());
    }

    // A batch adds its invoices' amounts as stored, to four decimals.
    std::map<QString, BatchTotals> batches;
    for (const QVariantList &r :
         rows(db, "select i_export_batch, i_net_total, i_vat_total from invoices "
                  "where i_export_batch is not null")) {
        BatchTotals &totals = batches[r[0].toString()];
        ++totals.count;
        totals.net += money(r[1]);
        totals.vat += money(r[2]);
    }
    for (const QVariantList &r :
         rows(db, "select eb_number, eb_no_invoices, eb_net_total, eb_vat_total "
                  "from export_batches")) {
        // A batch with no invoices gets empty totals here, so it must store a count of 0 and zero
        // amounts.
        const BatchTotals totals = batches[r[0].toString()];
        if (r[1].toInt() != totals.count || money(r[2]) != totals.net || money(r[3]) != totals.vat)
            breaches << QStringLiteral("batch %1: %2 invoices, net %3, VAT %4; its invoices: "
                                       "%5, %6, %7")
                            .arg(r[0].toString(), r[1].toString(), money(r[2]).toString(),
                                 money(r[3]).toString())
                            .arg(totals.count)
                            .arg(totals.net.toString(), totals.vat.toString());
    }

    // Only numbers used more than once come back.
    for (const QVariantList &r :
         rows(db, "select o_order_number, count(*) from orders where o_order_number is not null "
                  "group by o_order_number having count(*) > 1"))
        breaches << QStringLiteral("order number %1 is used %2 times")
                        .arg(r[0].toString(), r[1].toString());
    for (const QVariantList &r :
         rows(db, "select eb_number, count(*) from export_batches group by eb_number "
                  "having count(*) > 1"))
        breaches << QStringLiteral("batch number %1 is used %2 times")
                        .arg(r[0].toString(), r[1].toString());

    // Buyers made by raiseOrder are named "Buyer …"; any of them not on an order is a breach.
    for (const QVariantList &r :
         rows(db, "select op_name from order_people p where op_name starting with 'Buyer ' "
                  "and not exists (select 1 from orders where o_ordered_by = p.op_id)"))
        breaches << QStringLiteral("buyer %1 was saved without the order it was typed into")
                        .arg(r[0].toString());

    std::map<QString, int> imported;
    for (const QVariantList &r :
         rows(db, "select v_name from vendors where v_name starting with 'Import'"))
        ++imported[r[0].toString().section(u'/', 0, 0)];
    for (const auto &[mark, count] : imported) {
        // Every import file has its lines numbered from 0: the highest one tells how many
        // were in the file.
        const QVariantList top =
            rows(db,
                 "select max(cast(substring(v_name from position('/' in v_name) + 1) as "
                 "integer)) from vendors where v_name starting with ?",
                 {mark + u'/'})
                .value(0);
        // With 4 vendors under a mark whose highest number is 3, the import is whole; 3 vendors
        // with highest number 3 means one is missing.
        if (top.value(0).toInt() + 1 != count)
            breaches << QStringLiteral("import %1 is there in part: %2 of its vendors")
                            .arg(mark)
                            .arg(count);
    }

    // Equal values collapse into one set entry; a missing row adds an empty string, which also
    // shows as a difference.
    QSet<QString> counters;
    for (const QString &key : CounterSettings)
        counters << rows(db, "select s_param from setup where s_name = ?", {key})
                        .value(0)
                        .value(0)
                        .toString();
    if (counters.size() != 1)
        breaches << QStringLiteral("the settings saved together differ: %1")
                        .arg(QStringList(counters.begin(), counters.end()).join(u'/'));
    return breaches;
}

QStringList checkCommitted(fb::Attachment &db, const std::vector<Saved> &saved)
{
    QStringList missing;
    QSet<qint64> orders, invoices;
    QSet<QString> batches;
    for (const QVariantList &r : rows(db, "select o_id from orders"))
        orders << r[0].toLongLong();
    for (const QVariantList &r : rows(db, "select i_id from invoices"))
        invoices << r[0].toLongLong();
    for (const QVariantList &r : rows(db, "select eb_number from export_batches"))
        batches << r[0].toString();
    // Only the first counter is read, since checkInvariants already requires all three to be
    // equal.
    const qint64 settings =
        rows(db, "select s_param from setup where s_name = ?", {CounterSettings[0]})
            .value(0)
            .value(0)
            .toLongLong();
    for (const Saved &s : saved) {
        bool there = true;
        // Corrections and authorisations are keyed by order id, so only the order's existence is
        // checked.
        if (s.kind == u"order" || s.kind == u"correction" || s.kind == u"authorisation")
            there = orders.contains(s.key.toLongLong());
        else if (s.kind == u"invoice")
            there = invoices.contains(s.key.toLongLong());
        else if (s.kind == u"batch")
            there = batches.contains(s.key);
        else if (s.kind == u"settings")
            there = settings >= s.key.toLongLong();
        else if (s.kind == u"import")
            there = rows(db, "select count(*) from vendors where v_name starting with ?",
                         {s.key.section(u':', 0, 0) + u'/'})
                        .value(0)
                        .value(0)
                        .toInt() == s.key.section(u':', 1).toInt();
        if (!there)
            missing
                << QStringLiteral("the committed %1 %2 is not in the database").arg(s.kind, s.key);
    }
    return missing;
}

QString validate(const Target &target)
{
    QProcess gfix;
    // A full validation of the database file.
    QStringList args{QStringLiteral("-v"), QStringLiteral("-full")};
    // The password is passed only when one is set.
    if (!target.password.isEmpty())
        args << QStringLiteral("-user") << target.user << QStringLiteral("-password")
             << target.password;
    else
        args << QStringLiteral("-user") << target.user;
    args << target.database;
    gfix.start(QStringLiteral("gfix"), args);
    // Waits up to ten minutes.
    if (!gfix.waitForFinished(600000))
        return QStringLiteral("gfix did not finish");
    // Standard output and then standard error, joined and trimmed.
    const QString out =
        QString::fromLocal8Bit(gfix.readAllStandardOutput() + gfix.readAllStandardError())
            .trimmed();
    // A crash is reported with whatever output was collected.
    if (gfix.exitStatus() != QProcess::NormalExit)
        return QStringLiteral("gfix crashed: ") + out;
    return out;
}

} // namespace stress
