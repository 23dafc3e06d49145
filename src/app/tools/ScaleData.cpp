/*
 * Fills a database that already holds the demo data with a large, repeatable set of purchasing
 * rows whose size follows a scale factor. fillScaleData checks the scale and reads what the rows
 * need: users, the SR VAT rate and the order prefix. For each table it reserves a key range from a
 * generator with reserve. It then hands a server-side execute block to inPieces, which binds the
 * numbered parameters through runBlock and commits each piece in a transaction of its own.
 * Vendors, people, account codes, job codes and export batches are made first, because the order
 * block points into their key ranges; the batch totals are filled last from the invoices the
 * orders made.
 */
#include "ScaleData.h"

#include "base/Failure.h"
#include "fb/Attachment.h"
#include "fb/Statement.h"
#include "fb/Transaction.h"

#include <QDateTime>
#include <QVariant>
#include <algorithm>
#include <cmath>
#include <vector>

// Every row is a fixed function of its number, so two databases of one scale hold the
// same data. The blocks below run inside the server: one round trip makes thousands of
// rows, which is what makes a million order lines a matter of minutes over a network.
// Inside their inserts the server wants a colon before each variable; it is written
// ": name", with a blank, because ":name" would be read as a parameter of the block.

namespace {

// Rows per block for vendors, people, account codes, job codes and export batches. At scale 1 the
// 50,000 vendors take five round trips.
constexpr qint64 kReferenceBlock = 10000;
// Orders per block. Each order also writes one to nine lines, and some write an invoice with its
// lines, so a block of 5000 orders makes about 25,000 order lines. At scale 1 the 200,000 orders
// take 40 blocks.
constexpr qint64 kOrderBlock = 5000;
// Invoices exported so far are handed on in batches of this many.
constexpr qint64 kInvoicesPerBatch = 250;

// Wraps every count and key as a qlonglong QVariant, so all integer parameters of the blocks are
// bound from one 64-bit type.
QVariant number(qint64 value)
{
    return QVariant::fromValue<qlonglong>(value);
}

// Prepares sql, binds values by number and executes it in a transaction that is committed before
// returning. Each call is one round trip, and the rows of earlier calls stay committed if a later
// call throws.
void runBlock(fb::Attachment &db, const QString &sql, const QVariantList &values)
{
    fb::TransactionScope scope(db);
    fb::Statement block(db, sql);
    // values[i] goes to the parameter named i + 1, so values[0] fills :1. positionsOf returns
    // every place that name takes, and each of them gets the value.
    for (int i = 0; i < values.size(); ++i)
        for (int position : block.positionsOf(QString::number(i + 1)))
            block.setValue(position, values[i]);
    block.execute(scope.transaction());
    scope.commit();
}

// Draws count keys from a generator at once; returns the first of them.
qint64 reserve(fb::Attachment &db, const char *generator, qint64 count)
{
    fb::TransactionScope scope(db);
    // gen_id adds count to the generator and returns its new value, so the keys from last - count
    // + 1 to last belong to this caller. The generator's name is spliced into the text because a
    // name cannot be a parameter; every caller passes a fixed literal.
    fb::Statement s(db, QStringLiteral("select gen_id(%1, cast(:1 as bigint)) from dual")
                            .arg(QLatin1String(generator)));
    s.setInt(0, count);
    s.openCursor(scope.transaction());
    s.fetchNext();
    const qint64 last = s.column(0).toInt64();
    s.closeCursor();
    scope.commit();
    // Example: a generator standing at 100, asked for 50, returns 150, and the first key handed
    // back is 150 - 50 + 1 = 101.
    return last - count + 1;
}

// Reads the first column of every row as a 64-bit integer. A query with no rows gives an empty
// vector, which the callers turn into a Failure.
std::vector<qint64> integers(fb::Attachment &db, const QString &sql)
{
    fb::TransactionScope scope(db);
    fb::Statement s(db, sql);
    s.openCursor(scope.transaction());
    std::vector<qint64> values;
    while (s.fetchNext())
        values.push_back(s.column(0).toInt64());
    return values;
}

// Binds key to :1 and returns the first column of the first row as text, or a null QString when no
// row matches.
QString text(fb::Attachment &db, const QString &sql, const QString &key)
{
    fb::TransactionScope scope(db);
    fb::Statement s(db, sql);
    s.setString(0, key);
    s.openCursor(scope.transaction());
    const QString value = s.fetchNext() ? s.column(0).toText() : QString();
    s.closeCursor();
    return value;
}

// Runs a block over the row numbers [0, total) in pieces of at most step rows; the
// block's first three parameters are the first row, the row after the last and the
// first key of the table, the others follow.
void inPieces(fb::Attachment &db, const QString &sql, qint64 total, qint64 step, qint64 firstKey,
              const QVariantList &others, const std::function<void(qint64)> &done)
{
    // Example: total 12000 and step 5000 give the pieces [0, 5000), [5000, 10000) and [10000,
    // 12000), and done is called with 5000, 10000 and 12000.
    for (qint64 from = 0; from < total; from += step) {
        const qint64 to = std::min(total, from + step);
        // The block reads its row range and first key from :1 to :3, so others start at :4.
        runBlock(db, sql, QVariantList{number(from), number(to), number(firstKey)} + others);
        // Called after each piece has committed, with the number of rows made so far.
        done(to);
    }
}

// A vendor's name comes from three independent digits of k: the place is mod(k, 24), the trade is
// mod(k / 24, 30) and the suffix is mod(k / 720, 6), which gives 4320 distinct names. cycle = k /
// 4320 appends " (2)", " (3)" and so on after that. For example, k = 4320 repeats k = 0's place,
// trade and suffix and gets " (2)". The key is first_id + k, so the reserved range is filled
// without gaps.
const QString kVendors = QStringLiteral(R"(
execute block (first_k integer = :1, last_k integer = :2, first_id integer = :3,
               stamp timestamp = :4)
as
declare k integer;
declare place varchar(20);
declare trade varchar(30);
declare suffix varchar(10);
declare cycle integer;
declare contact varchar(60);
begin
  k = first_k;
  while (k < last_k) do
  begin
    place = decode(mod(k, 24), 0, 'Anglia', 1, 'Bramford', 2, 'Castle', 3, 'Deben',
                   4, 'Eastern', 5, 'Felix', 6, 'Gipping', 7, 'Harwich', 8, 'Ipswich',
                   9, 'Kesgrave', 10, 'Lowestoft', 11, 'Martlesham', 12, 'Needham',
                   13, 'Orwell', 14, 'Pinewood', 15, 'Rushmere', 16, 'Stowmarket',
                   17, 'Thurleston', 18, 'Ufford', 19, 'Waveney', 20, 'Wherstead',
                   21, 'Yoxford', 22, 'Alde', 23, 'Brantham');
    trade = decode(mod(k / 24, 30), 0, 'Office Supplies', 1, 'Builders Merchants',
                   2, 'Catering', 3, 'Electrical', 4, 'Print & Design', 5, 'IT Services',
                   6, 'Grounds Maintenance', 7, 'Cleaning', 8, 'Tyre Centre', 9, 'Stationers',
                   10, 'Safety Wear', 11, 'Furniture', 12, 'Plumbing', 13, 'Timber',
                   14, 'Glazing', 15, 'Signs', 16, 'Hire Centre', 17, 'Security',
                   18, 'Laboratory Supplies', 19, 'Medical Supplies', 20, 'Couriers',
                   21, 'Roofing', 22, 'Fencing', 23, 'Paints', 24, 'Tools', 25, 'Uniforms',
                   26, 'Hygiene', 27, 'Fuels', 28, 'Packaging', 29, 'Audio Visual');
    suffix = decode(mod(k / 720, 6), 0, 'Ltd', 1, '& Sons', 2, 'plc', 3, '& Co',
                    4, 'Partners', 5, 'Direct');
    cycle = k / 4320;
    contact = decode(mod(k, 20), 0, 'Sarah', 1, 'Gary', 2, 'Anita', 3, 'Mark', 4, 'Lucy',
                     5, 'Raj', 6, 'Dave', 7, 'Janet', 8, 'Steve', 9, 'Ruth', 10, 'Ian',
                     11, 'Emma', 12, 'Owen', 13, 'Helen', 14, 'Tom', 15, 'Priya', 16, 'Alan',
                     17, 'Beth', 18, 'Chris', 19, 'Diane')
              || ' ' ||
              decode(mod(k / 20, 20), 0, 'Webb', 1, 'Holt', 2, 'Rose', 3, 'Doyle',
                     4, 'Marsh', 5, 'Patel', 6, 'Cole', 7, 'Fox', 8, 'Long', 9, 'Gale',
                     10, 'Burns', 11, 'Frost', 12, 'Ellis', 13, 'Carter', 14, 'Baxter',
                     15, 'Shah', 16, 'Brooks', 17, 'Turner', 18, 'Newman', 19, 'Hughes');
    insert into vendors (v_id, v_name, v_address, v_phone1, v_contact_name1, v_cfacs_code,
                         v_date, v_user_id)
    values (: first_id + : k,
            : place || ' ' || : trade || ' ' || : suffix
              || iif(: cycle > 0, ' (' || (: cycle + 1) || ')', ''),
            (1 + mod(: k * 7, 120)) || ' ' ||
              decode(mod(: k, 8), 0, 'Market Street', 1, 'Station Road', 2, 'High Street',
                     3, 'Mill Lane', 4, 'Church Road', 5, 'Quay Lane', 6, 'London Road',
                     7, 'Riverside') || ascii_char(13) || ascii_char(10) ||
              : place || ascii_char(13) || ascii_char(10) ||
              'IP' || (1 + mod(: k, 33)) || ' ' || (1 + mod(: k, 9)) || 'AB',
            '01' || (400 + mod(: k, 600)) || ' ' || lpad(mod(: k * 37, 1000000), 6, '0'),
            : contact,
            upper(left(: place, 2) || left(: trade, 1)) || lpad(: k + 1, 7, '0'),
            : stamp, 1);
    k = k + 1;
  end
end)");

// 50 first names times 40 surnames give 2000 names. From k = 2000 the cycle appends a number, so k
// = 2000 is k = 0's name followed by " 2".
const QString kPeople = QStringLiteral(R"(
execute block (first_k integer = :1, last_k integer = :2, first_id integer = :3,
               stamp timestamp = :4)
as
declare k integer;
declare cycle integer;
begin
  k = first_k;
  while (k < last_k) do
  begin
    cycle = k / 2000;
    insert into order_people (op_id, op_name, op_date, op_user_id)
    values (: first_id + : k,
            decode(mod(: k, 50), 0, 'Alan', 1, 'Beth', 2, 'Chris', 3, 'Diane', 4, 'Edward',
                   5, 'Fiona', 6, 'George', 7, 'Hannah', 8, 'Imran', 9, 'Julia', 10, 'Kevin',
                   11, 'Laura', 12, 'Martin', 13, 'Nadia', 14, 'Oliver', 15, 'Paula',
                   16, 'Quentin', 17, 'Rachel', 18, 'Simon', 19, 'Tessa', 20, 'Umar',
                   21, 'Vicky', 22, 'William', 23, 'Yasmin', 24, 'Zoe', 25, 'Adam',
                   26, 'Bridget', 27, 'Colin', 28, 'Deborah', 29, 'Ethan', 30, 'Frances',
                   31, 'Graham', 32, 'Holly', 33, 'Ivan', 34, 'Jenny', 35, 'Keith',
                   36, 'Lisa', 37, 'Neil', 38, 'Olivia', 39, 'Peter', 40, 'Rosie',
                   41, 'Stuart', 42, 'Tina', 43, 'Victor', 44, 'Wendy', 45, 'Aaron',
                   46, 'Beatrice', 47, 'Connor', 48, 'Daisy', 49, 'Felix')
            || ' ' ||
            decode(mod(: k / 50, 40), 0, 'Brooks', 1, 'Turner', 2, 'Newman', 3, 'Hughes',
                   4, 'Adams', 5, 'Bell', 6, 'Clarke', 7, 'Davies', 8, 'Evans', 9, 'Fisher',
                   10, 'Green', 11, 'Hall', 12, 'Irving', 13, 'James', 14, 'King',
                   15, 'Lewis', 16, 'Morgan', 17, 'Norris', 18, 'Owens', 19, 'Price',
                   20, 'Quinn', 21, 'Reed', 22, 'Scott', 23, 'Taylor', 24, 'Underwood',
                   25, 'Vaughan', 26, 'Walker', 27, 'Young', 28, 'Atkins', 29, 'Barker',
                   30, 'Cooper', 31, 'Dixon', 32, 'Ellis', 33, 'Foster', 34, 'Gibson',
                   35, 'Harris', 36, 'Jackson', 37, 'Knight', 38, 'Lambert', 39, 'Mason')
            || iif(: cycle > 0, ' ' || (: cycle + 1), ''),
            : stamp, 1);
    k = k + 1;
  end
end)");

// Account codes are five-digit ledger codes from 40000, job codes "J" and five digits
// from 10000; the order lines below write the same texts into ol_hold and ol_hold2.
const QString kAccountCodes = QStringLiteral(R"(
execute block (first_k integer = :1, last_k integer = :2, first_id integer = :3,
               stamp timestamp = :4)
as
declare k integer;
begin
  k = first_k;
  while (k < last_k) do
  begin
    insert into account_codes (ac_id, ac_code, ac_desc, ac_date, ac_user_id)
    values (: first_id + : k, 40000 + : k,
            decode(mod(: k, 12), 0, 'Stationery', 1, 'Building repairs', 2, 'Catering',
                   3, 'IT equipment', 4, 'Grounds and cleaning', 5, 'Vehicles',
                   6, 'Printing', 7, 'Furniture', 8, 'Protective clothing', 9, 'Postage',
                   10, 'Training', 11, 'Laboratory') || ' ' || (: k / 12 + 1),
            : stamp, 1);
    k = k + 1;
  end
end)");

// The job code is "J" followed by 10000 + k, the same text the order lines put in ol_hold2 for job
// k. The description cycles through eight projects, numbered k / 8 + 1; for example, k = 9 gives
// "Depot maintenance 2".
const QString kJobCodes = QStringLiteral(R"(
execute block (first_k integer = :1, last_k integer = :2, first_id integer = :3,
               stamp timestamp = :4)
as
declare k integer;
begin
  k = first_k;
  while (k < last_k) do
  begin
    insert into job_codes (jc_id, jc_code, jc_desc, jc_date, jc_user_id)
    values (: first_id + : k, 'J' || (10000 + : k),
            decode(mod(: k, 8), 0, 'Office refurbishment', 1, 'Depot maintenance',
                   2, 'Annual conference', 3, 'Fleet renewal', 4, 'Site security',
                   5, 'Open day', 6, 'Network upgrade', 7, 'Grounds project')
              || ' ' || (: k / 8 + 1),
            : stamp, 1);
    k = k + 1;
  end
end)");

// Dates, counts and totals are written once their invoices exist.
const QString kExportBatches = QStringLiteral(R"(
execute block (first_k integer = :1, last_k integer = :2, first_id integer = :3,
               stamp timestamp = :4)
as
declare k integer;
begin
  k = first_k;
  while (k < last_k) do
  begin
    insert into export_batches (eb_id, eb_number, eb_date, eb_user_id, eb_no_invoices,
                                eb_net_total, eb_vat_total, eb_exported, eb_date_exported,
                                eb_cfacs_ref)
    values (: first_id + : k, 'PXP' || (: first_id + : k + 10000),
            : stamp, 1, 0, 0, 0, 'F', null,
            'ACC-' || (3000 + : k));
    k = k + 1;
  end
end)");

// Orders, oldest first over five years, with one to nine lines each (five on
// average). The newest twenty-fifth of them are still being handled: some wait for
// authorisation, some for printing. Of the older ones the invoices are spread evenly
// (invoice j belongs to order floor(j * n_old / n_invoices)), every eighth of them
// bills only the first half of the order's lines and leaves it open as a standing
// order, and all but the newest twentieth are exported in batches.
const QString kOrders = QStringLiteral(R"(
execute block (first_k integer = :1, last_k integer = :2, first_vendor integer = :3,
               n_orders integer = :4, n_old integer = :5, n_invoices integer = :6,
               n_exported integer = :7, n_vendors integer = :8, first_person integer = :9,
               n_people integer = :10, first_account integer = :11, n_accounts integer = :12,
               first_job integer = :13, n_jobs integer = :14, first_batch integer = :15,
               vat_id integer = :16, user_a integer = :17, user_b integer = :18,
               user_c integer = :19, stamp timestamp = :20, prefix varchar(50) = :21,
               per_batch integer = :22)
as
declare k integer;
declare i integer;
declare n_lines integer;
declare n_billed integer;
declare order_id integer;
declare invoice_id integer;
declare j bigint;
declare invoiced smallint;
declare vendor_id integer;
declare creator integer;
declare ordered timestamp;
declare invoice_date timestamp;
declare state integer;
declare unit numeric(18, 2);
declare qty integer;
declare price numeric(18, 4);
declare item integer;
declare item_desc varchar(80);
declare item_code varchar(40);
declare account integer;
declare job integer;
declare batch_no varchar(20);
begin
  k = first_k;
  while (k < last_k) do
  begin
    n_lines = 1 + mod(k * 7, 9);
    vendor_id = first_vendor + mod(k * 7919, n_vendors);
    creator = decode(mod(k, 3), 0, user_a, 1, user_b, user_c);
    ordered = dateadd(mod(k * 37, 540) minute to
                      dateadd(-((n_orders - 1 - k) * 1825 / n_orders) day to stamp));
    invoiced = 0;
    j = 0;
    if (k < n_old) then
    begin
      j = (cast(k as bigint) * n_invoices + n_old - 1) / n_old;
      if (j < n_invoices and (j * n_old) / n_invoices = k) then
        invoiced = 1;
    end
    n_billed = iif(invoiced = 1 and mod(j, 8) = 0, (n_lines + 1) / 2, n_lines);

    state = mod(k, 10);
    order_id = gen_id(o_id, 1);
    insert into orders (o_id, o_vendor_id, o_date, o_order_number, o_vendor_ref, o_total_amt,
                        o_order_date, o_ordered_by, o_requisition_number, o_invoiced,
                        o_partial, o_date_invoice, o_tel_no, o_printed, o_printed_date,
                        o_authorised, o_authorise_date, o_authorised_user_id, o_user_id)
    values (: order_id, : vendor_id, : ordered, : prefix || (gen_id(purchase_no, 1) + 10000),
            'REF-' || (10000 + mod(: k * 37, 90000)), null, : ordered,
            : first_person + mod(: k * 31, : n_people), 'RQ' || (100000 + : k),
            iif(: invoiced = 1, 'T', 'F'),
            iif(: invoiced = 1 and : n_billed < : n_lines, 'T', 'F'),
            iif(: invoiced = 1, dateadd(7 + mod(: k, 30) day to : ordered), null),
            '01632 96' || lpad(mod(: k, 10000), 4, '0'),
            iif(: k < : n_old or : state > 4, 'T', 'F'),
            iif(: k < : n_old or : state > 4, dateadd(1 day to : ordered), null),
            iif(: k < : n_old or : state > 1, 'T', 'F'),
            iif(: k < : n_old or : state > 1, dateadd(2 hour to : ordered), null),
            iif(: k < : n_old or : state > 1, 1, null),
            : creator);

    if (invoiced = 1) then
    begin
      invoice_id = gen_id(i_id, 1);
      invoice_date = dateadd(7 + mod(k, 30) day to ordered);
      batch_no = iif(j < n_exported, 'PXP' || (first_batch + j / per_batch + 10000), null);
      insert into invoices (i_id, i_order_id, i_vendor_id, i_date, i_invoice_number,
                            i_received_date, i_net_total, i_vat_total, i_export_batch,
                            i_exported_date, i_user_id)
      values (: invoice_id, : order_id, : vendor_id, : invoice_date, 'INV' || lpad(: j + 1, 7, '0'),
              dateadd(-2 day to : invoice_date), null, null,
              : batch_no, iif(: batch_no is null, null, dateadd(14 day to : invoice_date)), : creator);
    end

    i = 0;
    while (i < n_lines) do
    begin
      unit = iif(mod(k + i, 10) = 0, cast(1000 + mod(k * 17 + i * 101, 99000) as numeric(18, 2)),
                 cast(99 + mod(k * 17 + i * 101, 9900) as numeric(18, 2))) / 100;
      qty = 1 + mod(k + i * 5, 20);
      price = unit * qty;
      item = mod(k * 3 + i * 11, 24);
      item_desc = decode(item, 0, 'A4 copier paper, 80gsm (box of 5 reams)',
                        1, 'Blue ballpoint pens (box of 50)', 2, 'Plasterboard 2400x1200x12.5mm',
                        3, 'Multi-finish plaster 25kg', 4, 'Conference buffet per guest',
                        5, 'Tea and coffee service', 6, 'LED panel light 600x600',
                        7, 'Laptop, 14 inch, 16GB RAM', 8, 'USB-C docking station',
                        9, 'Grounds maintenance visit', 10, 'All-season tyre 215/60 R16',
                        11, 'Fitting and balancing', 12, 'Ergonomic office chair',
                        13, 'Lever arch files (pack of 10)', 14, 'Hi-visibility vest',
                        15, 'Safety boots', 16, 'Toner cartridge, black',
                        17, 'Printed leaflets (per 1000)', 18, 'Copper pipe 15mm x 3m',
                        19, 'Softwood batten 47x50mm x 4.8m', 20, 'Hand towel rolls (case)',
                        21, 'Diesel (litres)', 22, 'Cardboard boxes, double wall',
                        23, 'Projector lamp');
      item_code = decode(item, 0, 'PAP-A4-80', 1, 'PEN-BL-50', 2, 'PB-2412', 3, 'PL-MF25',
                         4, 'BUF-PP', 5, 'TEA-SRV', 6, 'LED-6060', 7, 'LT-14-16', 8, 'DOCK-C',
                         9, 'GM-VIS', 10, 'TY-2156016', 11, 'FIT-BAL', 12, 'CH-ERG',
                         13, 'LAF-10', 14, 'HV-VEST', 15, 'SB-BOOT', 16, 'TON-BK',
                         17, 'LEAF-1K', 18, 'CU-15-3', 19, 'SW-4750', 20, 'HT-ROLL',
                         21, 'DSL-LTR', 22, 'BOX-DW', 23, 'PJ-LAMP')
                  || '-' || (1 + mod(k + i, 12));
      account = mod(k * 11 + i, n_accounts);
      job = iif(mod(k + i, 5) < 3, mod(k * 13 + i * 3, n_jobs), null);
      insert into order_lines (ol_id, ol_order_id, ol_account_code_id, ol_job_code_id,
                               ol_item_desc, ol_item_code, ol_unit_price, ol_quantity,
                               ol_price, ol_date, ol_hold, ol_hold2, ol_user_id)
      values (gen_id(ol_id, 1), : order_id, : first_account + : account,
              iif(: job is null, null, : first_job + : job), : item_desc, : item_code, : unit, : qty, : price,
              : ordered, 40000 + : account, iif(: job is null, null, 'J' || (10000 + : job)), : creator);
      if (invoiced = 1 and i < n_billed) then
        insert into invoice_lines (il_id, il_invoice_id, il_vate_rate_id, il_account_code_id,
                                   il_job_code_id, il_desc, il_item_code, il_amount, il_date,
                                   il_hold, il_hold2, il_hold3, il_user_id)
        values (gen_id(il_id, 1), : invoice_id, : vat_id, : first_account + : account,
                iif(: job is null, null, : first_job + : job), : item_desc, : item_code, : price,
                : invoice_date, 40000 + : account, iif(: job is null, null, 'J' || (10000 + : job)),
                'SR', : creator);
      i = i + 1;
    end
    -- Totals as the application makes them: the database's sum of the lines.
    update orders set o_total_amt = (select sum(ol_price) from order_lines
                                     where ol_order_id = : order_id)
    where o_id = : order_id;
    if (invoiced = 1) then
      update invoices set i_net_total = (select sum(il_amount) from invoice_lines
                                         where il_invoice_id = : invoice_id),
                          i_vat_total = (select cast(sum(il_amount) * 0.2 as numeric(18, 4))
                                         from invoice_lines where il_invoice_id = : invoice_id)
      where i_id = : invoice_id;
    k = k + 1;
  end
end)");

} // namespace

// Each count is its per-scale figure times scale, rounded half away from zero by llround. Example:
// scale 0.001 gives 50 vendors, 2 people, 1 account code (0.5 rounds up), 1 job code, 200 orders
// and 100 invoices.
ScaleCounts ScaleCounts::forScale(double scale)
{
    auto rows = [scale](double perScale) {
        // No table is left empty: at scale 0.000001 the 0.05 vendors still become 1.
        return std::max<qint64>(1, qint64(std::llround(perScale * scale)));
    };
    ScaleCounts c;
    c.vendors = rows(50000);
    c.people = rows(2000);
    c.accountCodes = rows(500);
    c.jobCodes = rows(500);
    // At least two orders keep at least one old order: with 2 orders, the old ones are 2 - max(1,
    // 2 / 25) = 1.
    c.orders = std::max<qint64>(2, rows(200000));
    c.invoices = rows(100000);
    return c;
}

void fillScaleData(fb::Attachment &db, double scale,
                   const std::function<void(const QString &)> &progress)
{
    // Written as !(scale > 0) so that NaN is refused along with zero and negative values; isfinite
    // refuses infinity.
    if (!(scale > 0) || !std::isfinite(scale))
        throw Failure(QStringLiteral("The scale must be a number above 0."));
    const ScaleCounts c = ScaleCounts::forScale(scale);
    // Yesterday at 08:00 is stamped on every reference row and ends the five years of order dates.
    // Order k is dated (n_orders - 1 - k) * 1825 / n_orders days earlier, plus mod(k * 37, 540)
    // minutes, so the newest order falls between 08:00 and 16:59 yesterday.
    const QVariant stamp = QDateTime(QDate::currentDate().addDays(-1), QTime(8, 0));

    // The users become the creators of the orders in turn by mod(k, 3).
    std::vector<qint64> users =
        integers(db, QStringLiteral("select u_id from users order by u_id"));
    if (users.empty())
        throw Failure(QStringLiteral("The database has no users to raise the orders."));
    // With fewer than three users the first one is repeated: [4] becomes [4, 4, 4] and [4, 7]
    // becomes [4, 7, 4].
    while (users.size() < 3)
        users.push_back(users.front());
    // Only the first id with code SR is used; every invoice line gets it.
    const std::vector<qint64> vat =
        integers(db, QStringLiteral("select vr_id from vat_rate where vr_code = 'SR'"));
    if (vat.empty())
        throw Failure(QStringLiteral("The database has no VAT code SR for the invoice lines."));
    // The setup value OrderPrefix is put in front of each order number. It is a null QString when
    // the setup has no such row.
    const QString prefix = text(db, QStringLiteral("select s_param from setup where s_name = :1"),
                                QStringLiteral("OrderPrefix"));

    // Example message: "Vendors: 10000 of 50000".
    auto report = [&progress](const QString &what, qint64 done, qint64 total) {
        progress(QStringLiteral("%1: %2 of %3").arg(what).arg(done).arg(total));
    };
    // Reserves count keys from generator and fills them in pieces of kReferenceBlock rows. stamp
    // becomes :4, and any others follow as :5 onwards. It returns the first key, which later
    // blocks add row numbers to.
    auto reference = [&](const QString &what, const QString &sql, const char *generator,
                         qint64 count, const QVariantList &others = {}) {
        const qint64 first = reserve(db, generator, count);
        inPieces(db, sql, count, kReferenceBlock, first, QVariantList{stamp} + others,
                 [&](qint64 done) { report(what, done, count); });
        return first;
    };

    // The reference tables come first, because the order block picks its vendor, person, account
    // and job keys as first key plus a row number below each count.
    const qint64 firstVendor = reference(QStringLiteral("Vendors"), kVendors, "v_id", c.vendors);
    const qint64 firstPerson = reference(QStringLiteral("People"), kPeople, "op_id", c.people);
    const qint64 firstAccount =
        reference(QStringLiteral("Account codes"), kAccountCodes, "ac_id", c.accountCodes);
    const qint64 firstJob = reference(QStringLiteral("Job codes"), kJobCodes, "jc_id", c.jobCodes);

    // Orders still being handled are the newest twenty-fifth; the invoices and their
    // batches belong to the older ones.
    const qint64 oldOrders = c.orders - std::max<qint64>(1, c.orders / 25);
    // Each old order has at most one invoice, so the invoice count is capped at the number of old
    // orders. At scale 1 that is min(100000, 192000) = 100000.
    const qint64 invoices = std::min(c.invoices, oldOrders);
    // All but the newest twentieth of the invoices are exported: 100000 - 5000 = 95000 at scale 1.
    const qint64 exported = invoices - invoices / 20;
    // Rounded up so that a partial last batch still gets a row: (95000 + 249) / 250 = 380 at scale
    // 1, and (95 + 249) / 250 = 1 at scale 0.001.
    const qint64 batches = (exported + kInvoicesPerBatch - 1) / kInvoicesPerBatch;
    // The order block derives batch numbers from firstBatch in the same way the export batch block
    // derives them from its first key, so invoice j names the batch numbered PXP followed by
    // firstBatch + j / 250 + 10000.
    qint64 firstBatch = 0;
    if (batches > 0)
        firstBatch = reference(QStringLiteral("Export batches"), kExportBatches, "eb_id", batches);

    // The order of this list must match the order block's parameters :4 to :22, from n_orders to
    // per_batch; one value out of place shifts every later one. The keys of orders, lines,
    // invoices and invoice lines come from gen_id row by row inside the block, not from reserve.
    const QVariantList orderArgs{number(c.orders),
                                 number(oldOrders),
                                 number(invoices),
                                 number(exported),
                                 number(c.vendors),
                                 number(firstPerson),
                                 number(c.people),
                                 number(firstAccount),
                                 number(c.accountCodes),
                                 number(firstJob),
                                 number(c.jobCodes),
                                 number(firstBatch),
                                 number(vat.front()),
                                 number(users[0]),
                                 number(users[1]),
                                 number(users[2]),
                                 stamp,
                                 prefix,
                                 number(kInvoicesPerBatch)};
    // Old order k has invoice j = ceil(k * invoices / oldOrders) when j < invoices and floor(j *
    // oldOrders / invoices) = k. With 192000 old orders and 100000 invoices, k = 0, 1 and 3 get
    // invoices 0, 1 and 2, and k = 2 gets none. An invoice with j divisible by 8 bills (n_lines +
    // 1) / 2 lines and marks the order partial, unless the order has only one line. A new order is
    // authorised when mod(k, 10) > 1 and printed when it is > 4.
    inPieces(db, kOrders, c.orders, kOrderBlock, firstVendor, orderArgs, [&](qint64 done) {
        report(QStringLiteral("Orders with lines and invoices"), done, c.orders);
    });

    if (batches > 0) {
        // Fills each batch's invoice count, totals and dates from the invoices that name it by
        // eb_number. The update is limited to the key range reserved here, so batches already in
        // the database are not touched.
        runBlock(db,
                 QStringLiteral("update export_batches b set "
                                "eb_no_invoices = (select count(*) from invoices where "
                                "i_export_batch = b.eb_number), "
                                "eb_net_total = (select sum(i_net_total) from invoices where "
                                "i_export_batch = b.eb_number), "
                                "eb_vat_total = (select sum(i_vat_total) from invoices where "
                                "i_export_batch = b.eb_number), "
                                "eb_date = (select max(i_exported_date) from invoices "
                                "where i_export_batch = b.eb_number), "
                                "eb_date_exported = (select dateadd(3 day to max(i_exported_date)) "
                                "from invoices where i_export_batch = b.eb_number) "
                                "where eb_id between :1 and :2"),
                 {number(firstBatch), number(firstBatch + batches - 1)});
        // One step, reported as complete once the update has committed.
        report(QStringLiteral("Export batch totals"), batches, batches);
    }
}
