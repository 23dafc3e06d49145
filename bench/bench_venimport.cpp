// Vendor import and vendor list costs at the scale the system must stay quick at
// (50,000 vendors), measured against the bare Firebird client in the same run.
//
//   bench_venimport [EXISTING [SMALL LARGE [REPEATS]]]
//                    (defaults: 50,000 vendors; files of 50,000 and 100,000 lines; best of 1)
//
// A fresh embedded database is made from the schema script and filled with
// EXISTING vendors. Two supplier files are written, SMALL and LARGE lines: half of
// each names existing vendors (one in ten of those in capitals, so not the same
// name), the rest new suppliers, in shuffled order. Each file is then imported
// on its own copy of the filled database as the import screen does it: read into
// the preview, duplicates marked from the vendor list read in the module's
// transaction, every row ticked and saved (new vendors made, existing ones
// overwritten, one commit). The LARGE/SMALL ratio shows whether the cost grows
// with the rows and nothing faster; the target is 2.3 for twice the rows.
//
// Then the vendor maintenance screen's opening work over the EXISTING vendors
// (the sorted vendor list and the first vendor loaded) is compared with the bare
// client fetching the same rows, and the screen itself is built, listed and freed.
// The last line is the verdict over the import's scaling ratio (target 2.3 for twice
// the rows) and the vendor list and screen against the bare fetch (target 1.5):
//   worst ratio R (target T): met      (or NOT met)

#include "BenchTiming.h"
#include "base/Failure.h"
#include "data/data.h"
#include "data/schema.h"
#include "fb/Attachment.h"
#include "fb/Master.h"
#include "fb/Statement.h"
#include "fb/Transaction.h"
#include "invoices/VendorImport.h"
#include "reference/dVendor.h"

#if __has_include("reference/fVendor.h")
#include "reference/fVendor.h"
#endif

#include <QApplication>
#include <QCollator>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <firebird/Interface.h>
#include <functional>
#include <limits>
#include <numeric>
#include <utility>
#include <vector>

namespace {

// The vendor list and the vendor screen within this factor of the bare fetch.
constexpr double kListTarget = 1.5;
// The sorted list's place among the vendor maintenance passes below.
constexpr size_t kListVendorsPass = 4;

using namespace bench;

// Names fit the 50 characters of v_name; the number keeps each one unique.
QString vendorName(qint64 number)
{
    // Names are built from three word tables, 12 places by 10 trades by 8 kinds, picked by the
    // number's remainders. The number is then added zero-padded to seven digits. The longest name
    // is 37 characters, within v_name's 50. For example, 13 gives place 13 % 12 = 1, trade (13 /
    // 12) % 10 = 1 and kind (13 / 120) % 8 = 0, which is "Acme Catering Supplies 0000013".
    static const char *const kPlace[] = {"Northern", "Acme",   "Riverside", "Central",
                                         "Premier",  "Allied", "Summit",    "Harbour",
                                         "Castle",   "Meadow", "Granite",   "Oakfield"};
    static const char *const kTrade[] = {"Office", "Catering",  "Cleaning", "Building",
                                         "Print",  "Computer",  "Medical",  "Garden",
                                         "Safety", "Laboratory"};
    static const char *const kKind[] = {"Supplies", "Services", "Ltd",    "& Co",
                                        "Group",    "Trading",  "Direct", "Partners"};
    // The three words fill %1 to %3 in one arg call, and the padded number fills the remaining %4.
    return QStringLiteral("%1 %2 %3 %4")
        .arg(QLatin1String(kPlace[number % 12]), QLatin1String(kTrade[(number / 12) % 10]),
             QLatin1String(kKind[(number / 120) % 8]))
        .arg(number, 7, 10, QLatin1Char('0'));
}

// ---------------------------------------------------------------------------
// The database and the files.

Span fillVendors(fb::Attachment &db, int count, qint64 userId)
{
    // Timing covers every insert and the single commit, so the span is the cost of filling the
    // whole table.
    const Stopwatch start;
    fb::TransactionScope scope(db);
    fb::Transaction &tr = scope.transaction();
    // The placeholders :1 to :10 are bound by zero-based index below, so setInt(0, ...) fills :1.
    fb::Statement insert(
        db, QStringLiteral("insert into vendors (v_id, v_name, v_address, v_phone1, "
                           "v_phone2, v_fax1, v_contact_name1, v_cfacs_code, v_date, "
                           "v_user_id) values (:1, :2, :3, :4, :5, :6, :7, :8, :9, :10)"));
    // A fixed timestamp keeps every run's rows identical.
    const QDateTime when(QDate(2021, 3, 1), QTime(9, 0));
    for (int i = 1; i <= count; ++i) {
        insert.setInt(0, i);
        insert.setString(1, vendorName(i));
        // The address holds CRLF-separated lines, with an empty fourth line before the postcode.
        insert.setString(2, QStringLiteral("%1 Market Street\r\nUnit %2\r\nLeeds\r\n\r\nLS%3 1AB")
                                .arg(i % 300 + 1)
                                .arg(i % 40 + 1)
                                .arg(i % 28 + 1));
        insert.setString(3, QStringLiteral("0113 %1").arg(400000 + i));
        insert.setString(4, QStringLiteral("0113 %1").arg(900000 + i));
        insert.setString(5, QStringLiteral("0113 %1").arg(500000 + i));
        insert.setString(6, QStringLiteral("Accounts %1").arg(i % 97));
        // The filled code is "AC" followed by the id, never the bare id text. The check after an
        // import therefore counts only vendors the import created or overwrote.
        insert.setString(7, QStringLiteral("AC%1").arg(i));
        insert.setDateTime(8, when);
        insert.setInt(9, userId);
        insert.execute(tr);
    }
    // Ids 1 to count were given explicitly, so the v_id generator is advanced by count to place
    // the import's new ids after them.
    fb::Statement generator(db, QStringLiteral("select gen_id(v_id, cast(:1 as bigint)) "
                                               "from rdb$database"));
    // Opening the cursor and fetching one row runs the select that advances the generator. The
    // cursor is closed before the commit.
    generator.setInt(0, count);
    generator.openCursor(tr);
    generator.fetchNext();
    generator.closeCursor();
    scope.commit();
    return since(start);
}

// A field is quoted only when it holds a comma, a double quote or an ampersand, and embedded
// quotes are doubled. For example, `Smith, Jones (Accounts)` becomes `"Smith, Jones (Accounts)"`,
// and every name with the kind "& Co" is quoted too.
QByteArray csvField(const QString &text)
{
    QByteArray bytes = text.toUtf8();
    if (!bytes.contains(',') && !bytes.contains('"') && !bytes.contains('&'))
        return bytes;
    bytes.replace('"', "\"\"");
    return '"' + bytes + '"';
}

// existingNames plus capitalNames is the number of lines naming a filled vendor; the remaining
// lines name new suppliers.
struct SupplierFile {
    QString path;
    int lines = 0;
    int existingNames = 0; // lines naming an existing vendor exactly
    int capitalNames = 0;  // lines naming one in capitals only
    qint64 bytes = 0;
};

// For 50,000 lines over 50,000 vendors, named is min(25,000, 50,000) = 25,000. Of those, 2,500 are
// written in capitals and 22,500 exactly.
SupplierFile writeSupplierFile(const QString &path, int lines, int existing, Sequence &random)
{
    SupplierFile file;
    file.path = path;
    file.lines = lines;
    // A shuffled permutation of the vendor numbers 1 to existing means no filled vendor is named
    // twice in one file.
    std::vector<qint64> pick(static_cast<size_t>(existing));
    std::iota(pick.begin(), pick.end(), qint64(1));
    random.shuffle(pick);
    const int named = std::min(lines / 2, existing);
    std::vector<QString> names;
    names.reserve(size_t(lines));
    for (int i = 0; i < named; ++i) {
        QString name = vendorName(pick[size_t(i)]);
        // Every tenth named line is upper-cased into a different string. The duplicate check below
        // expects these lines to stay unmarked and counts them as new vendors.
        if (i % 10 == 9) {
            name = name.toUpper();
            ++file.capitalNames;
        } else {
            ++file.existingNames;
        }
        names.push_back(name);
    }
    // New suppliers are numbered from 5,000,000 up, so at the default sizes their names differ
    // from every filled vendor's.
    for (int i = named; i < lines; ++i)
        names.push_back(vendorName(5000000 + i));
    // Existing and new names are interleaved. The same Sequence serves both files, so the second
    // file gets a different order.
    random.shuffle(names);

    QByteArray text;
    // About 130 bytes per line is reserved up front, so the buffer rarely grows while the lines
    // are appended.
    text.reserve(qsizetype(lines) * 130);
    for (int i = 0; i < lines; ++i) {
        // Every thirteenth line has a contact with a comma, which csvField must quote.
        const QString contact = i % 13 == 0 ? QStringLiteral("Smith, Jones (Accounts)")
                                            : QStringLiteral("Buyer %1").arg(i % 211);
        // Each line has nine fields. The sixth is always empty, and the fourth is empty whenever i
        // % 3 is nonzero, which is two lines in three.
        const QStringList fields{names[size_t(i)],
                                 contact,
                                 QStringLiteral("%1 High Street").arg(i % 500 + 1),
                                 i % 3 ? QString() : QStringLiteral("Floor %1").arg(i % 9),
                                 QStringLiteral("Bradford"),
                                 QString(),
                                 QStringLiteral("BD%1 2XY").arg(i % 20 + 1),
                                 QStringLiteral("01274 %1").arg(100000 + i),
                                 QStringLiteral("01274 %1").arg(700000 + i)};
        for (int f = 0; f < fields.size(); ++f) {
            if (f)
                text += ',';
            text += csvField(fields[f]);
        }
        text += "\r\n";
    }
    QFile out(path);
    // A short write counts as a failure, the same as a failed open.
    if (!out.open(QIODevice::WriteOnly) || out.write(text) != text.size())
        throw Failure(QStringLiteral("Cannot write %1").arg(path));
    // The byte count is kept for the MB figure in the report.
    file.bytes = text.size();
    return file;
}

// The target is removed first because QFile::copy does not overwrite an existing file. Each import
// therefore starts from the untouched filled database.
void copyDatabase(const QString &from, const QString &to)
{
    QFile::remove(to);
    if (!QFile::copy(from, to))
        throw Failure(QStringLiteral("Cannot copy %1 to %2").arg(from, to));
}

// ---------------------------------------------------------------------------
// The import, as the screen runs it.

struct ImportRun {
    // These are the phase timings. total is the sum of read, mark and save only, so ticking the
    // rows and connecting are outside it.
    Span read, mark, save, total;
    int written = 0;
    // vendorsAfter and codesMatching are read on a separate connection after the import, for the
    // correctness check in run.
    qint64 vendorsAfter = 0;
    qint64 codesMatching = 0;
};

// The module and the import live in an inner block, so both are destroyed before the connection is
// closed.
ImportRun runImport(const QString &database, const SupplierFile &file, qint64 userId)
{
    ImportRun run;
    TDM dm;
    dm.DB.connect(database, QStringLiteral("SYSDBA"), QString());
    dm.UserId = userId;
    {
        TDmVendor module;
        TVendorImport import;

        // The progress callback always returns true, so reading is never cancelled.
        Stopwatch start;
        import.ImportCsv(file.path, [](qint64, qint64) { return true;
    });
    run.read = since(start);
    // A line count that differs from the preview's row count stops the benchmark with a Failure.
    if (import.Count() != file.lines)
        throw Failure(
            QStringLiteral("%1 rows read from %2 lines").arg(import.Count()).arg(file.lines));

    // The stopwatch is restarted here, so read and mark are measured separately.
    start = Stopwatch();
    TPList vendors;
    // The sorted vendor list is read in the module's own transaction, as the screen does, and the
    // reading counts toward the mark phase.
    DM->FillList(QStringLiteral("select v_id, v_name from vendors order by v_name"), vendors,
                 module.TMain, {}, {});
    import.MarkDuplicates(vendors);
    run.mark = since(start);
    // Only exact names can match, so the marked count must equal existingNames and the capitals
    // lines must stay unmarked.
    const auto marked = std::count_if(import.Rows().cbegin(), import.Rows().cend(),
                                      [](const TImportRow &r) { return r.isDuplicate(); });
    if (marked != file.existingNames)
        throw Failure(QStringLiteral("%1 duplicates marked, %2 expected")
                          .arg(marked)
                          .arg(file.existingNames));

    import.SetAll(true);
    // SetAll runs before the stopwatch starts, so only Save is timed.
    start = Stopwatch();
    const TImportSaved saved = import.Save(module);
    // Every ticked row is either created or updated, so written should equal the file's line
    // count.
    run.written = saved.created + saved.updated;
    run.save = since(start);
}
run.total = run.read;
run.total += run.mark;
run.total += run.save;
dm.DB.disconnect();

// A fresh attachment, opened after the first one has disconnected, reads the committed result.
fb::Attachment check;
check.connect(database, QStringLiteral("SYSDBA"), QString());
run.vendorsAfter = singleInteger(check, QStringLiteral("select count(*) from vendors"));
// This counts vendors whose code equals their id text. The expected number is every created vendor
// plus every exactly named vendor that was overwritten.
run.codesMatching =
    singleInteger(check, QStringLiteral("select count(*) from vendors where v_cfacs_code = "
                                        "cast(v_id as varchar(20))"));
check.disconnect();
return run;
} // namespace

// The rows-per-second figure is 0 when no wall time was measured, which avoids a division by zero.
void printSpan(const char *what, const Span &span, int rows)
{
    std::printf("    %-34s %9.3f s  (cpu %7.3f s) %10.0f rows/s\n", what, span.wall, span.cpu,
                span.wall > 0 ? rows / span.wall : 0.0);
}

// ---------------------------------------------------------------------------
// Opening the vendor maintenance screen's data.

struct Timed {
    const char *name;
    std::function<qint64()> pass; // returns a count, so nothing can be skipped
    // best starts at kNone and is merged with each repeat's span through best().
    Span best = kNone;
    qint64 result = 0;
};

// Each repeat runs every pass once, in list order, so the passes take turns. result keeps the
// count from the last repeat.
void timePasses(std::vector<Timed> &passes, int repeats)
{
    for (int r = 0; r < repeats; ++r)
        for (Timed &t : passes) {
            const Stopwatch start;
            t.result = t.pass();
            t.best = best(t.best, since(start));
        }
}

int run(int existing, int small, int large, int repeats)
{
    QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/tavermoss-bench-XXXXXX"));
    if (!folder.isValid())
        throw Failure(QStringLiteral("No temporary folder for the benchmark database"));
    // The configuration folder is pointed inside the temporary folder, so the run reads and writes
    // its settings there.
    qputenv("TAVERMOSS_CONFIG_DIR", folder.filePath(QStringLiteral("config")).toUtf8());
    const QString base = folder.filePath(QStringLiteral("base.fdb"));

    std::printf("Tavermoss vendor import benchmark\n");
    std::printf("  existing vendors: %d, files: %d and %d lines, repeats: %d (best reported), "
                "Qt %s\n",
                existing, small, large, repeats, qVersion());

    // The id of the user 'Super' created by the schema script is used as the vendors' and the
    // import's user.
    qint64 userId = 0;
    {
        fb::Attachment db;
        Stopwatch start;
        Schema::createDatabase(db, base, QStringLiteral("SYSDBA"), QString(),
                               QStringLiteral("Bench-Initial-Pw7"));
        std::printf("  database created from the schema script in %.3f s\n", since(start).wall);
        userId = singleInteger(db, QStringLiteral("select u_id from users where u_user_name = "
                                                  "'Super'"));
        const Span filled = fillVendors(db, existing, userId);
        std::printf("  %d vendors inserted and committed in %.3f s (cpu %.3f s)\n", existing,
                    filled.wall, filled.cpu);
        db.disconnect();
    }

    // One Sequence feeds both files, so their shuffles follow one another in the same run.
    Sequence random;
    Stopwatch start;
    const SupplierFile files[] = {
        writeSupplierFile(folder.filePath(QStringLiteral("small.csv")), small, existing, random),
        writeSupplierFile(folder.filePath(QStringLiteral("large.csv")), large, existing, random)};
    std::printf("  supplier files written in %.3f s\n", since(start).wall);

    bool ok = true;
    ImportRun results[2];
    // Every timing starts at kNone, so the first repeat's spans are taken as they come.
    for (int i = 0; i < 2; ++i) {
        results[i].total = kNone;
        results[i].read = results[i].mark = results[i].save = kNone;
    }
    const QString work = folder.filePath(QStringLiteral("work.fdb"));
    // Each import works on a fresh copy of the filled database, so the large file never sees the
    // vendors the small file made.
    for (int r = 0; r < repeats; ++r)
        for (int i = 0; i < 2; ++i) {
            copyDatabase(base, work);
            const ImportRun one = runImport(work, files[i], userId);
            ImportRun &kept = results[i];
            kept.read = best(kept.read, one.read);
            kept.mark = best(kept.mark, one.mark);
            kept.save = best(kept.save, one.save);
            kept.total = best(kept.total, one.total);
            // The counts come from the last repeat. Every repeat starts from the same copy.
            kept.written = one.written;
            kept.vendorsAfter = one.vendorsAfter;
            kept.codesMatching = one.codesMatching;
        }

    std::printf("\nImport: read the file, mark duplicates, save every row ticked\n");
    for (int i = 0; i < 2; ++i) {
        const SupplierFile &f = files[i];
        const ImportRun &r = results[i];
        // Lines named in capitals count as created. For 50,000 lines with 22,500 exact names,
        // 27,500 are created, 77,500 vendors are expected afterwards and 50,000 codes should
        // match.
        const int created = f.lines - f.existingNames;
        std::printf("  %d lines (%.1f MB): %d name existing vendors, %d of them in capitals "
                    "only\n",
                    f.lines, double(f.bytes) / (1024.0 * 1024.0), f.existingNames + f.capitalNames,
                    f.capitalNames);
        printSpan("ImportCsv", r.read, f.lines);
        printSpan("FillList + MarkDuplicates", r.mark, f.lines);
        printSpan("Save (one commit)", r.save, f.lines);
        printSpan("total", r.total, f.lines);
        const bool right = r.written == f.lines && r.vendorsAfter == existing + created &&
                           r.codesMatching == created + f.existingNames;
        std::printf("    rows written %d; vendors after %lld (expected %d); v_cfacs_code = v_id on "
                    "%lld: %s\n",
                    r.written, static_cast<long long>(r.vendorsAfter), existing + created,
                    static_cast<long long>(r.codesMatching), right ? "right" : "WRONG");
        ok = ok && right;
    }
    // This takes the large file's figure over the small file's, for one phase and one measure,
    // chosen by pointers to members.
    const auto ratio = [&results](Span ImportRun::*part, double Span::*measure) {
        return results[1].*part.*measure / (results[0].*part.*measure);
    };
    std::printf("  ratio %d/%d lines:  read %.2f  mark %.2f  save %.2f  total %.2f "
                "(cpu: total %.2f)\n",
                large, small, ratio(&ImportRun::read, &Span::wall),
                ratio(&ImportRun::mark, &Span::wall), ratio(&ImportRun::save, &Span::wall),
                ratio(&ImportRun::total, &Span::wall), ratio(&ImportRun::total, &Span::cpu));
    const double rowsRatio = double(large) / double(small);
    // 2.3 for twice the lines, in proportion for other sizes.
    const double target = 2.3 * rowsRatio / 2.0;
    Verdict verdict(target);
    verdict.add(ratio(&ImportRun::total, &Span::wall));
    std::printf("  target: total ratio <= %.2f: %s by wall time, %s by CPU time\n", target,
                ratio(&ImportRun::total, &Span::wall) <= target ? "met" : "NOT met",
                ratio(&ImportRun::total, &Span::cpu) <= target ? "met" : "NOT met");

    // The vendor maintenance screen's data, over the filled database.
    std::printf("\nVendor maintenance data over %d vendors\n", existing);
    // These passes read the filled base file, not an import copy, so the lists hold exactly the
    // filled vendors.
    TDM dm;
    dm.DB.connect(base, QStringLiteral("SYSDBA"), QString());
    dm.UserId = userId;
    // The list statement has no order by, so the sorting is done in the passes that need it.
    const QString listSql = QStringLiteral("select v_id, v_name from vendors ");
    qint64 firstId = 0;
    // Pass 0 is the bare fetch every ratio is taken against. Pass 4, ListVendors, must stay at the
    // index kListVendorsPass.
    std::vector<Timed> passes = {
        {"bare: fetch id and name as QString",
         [&dm, &listSql] {
             fb::TransactionScope scope(dm.DB);
             fb::Statement s(dm.DB, listSql);
             s.openCursor(scope.transaction());
             std::vector<std::pair<qint64, QString>> rows;
             while (s.fetchNext())
                 rows.emplace_back(s.column(0).toInt64(), s.column(1).toText());
             return qint64(rows.size());
         },
         kNone, 0},
        {"bare: fetch, then sort by QCollator keys",
         [&dm, &listSql] {
             fb::TransactionScope scope(dm.DB);
             fb::Statement s(dm.DB, listSql);
             s.openCursor(scope.transaction());
             struct Row {
                 qint64 id;
                 QString name;
                 QCollatorSortKey key;
             };
             std::vector<Row> rows;
             QCollator collator;
             while (s.fetchNext()) {
                 QString name = s.column(1).toText();
                 QCollatorSortKey key = collator.sortKey(name);
                 rows.push_back({s.column(0).toInt64(), std::move(name), std::move(key)});
             }
             // Sort keys are made once per row, so each comparison compares keys rather than
             // running the collator. stable_sort keeps the fetch order among equal keys.
             std::stable_sort(rows.begin(), rows.end(),
                              [](const Row &a, const Row &b) { return a.key.compare(b.key) < 0; });
             return qint64(rows.size());
         },
         kNone, 0},
        // The other way to the sorted list: the database orders the names with its
        // own collation (not always the order of the user's locale).
        {"bare: fetch ordered by v_name collate unicode",
         [&dm] {
             fb::TransactionScope scope(dm.DB);
             fb::Statement s(dm.DB, QStringLiteral("select v_id, v_name from vendors "
                                                   "order by v_name collate unicode"));
             s.openCursor(scope.transaction());
             std::vector<std::pair<qint64, QString>> rows;
             while (s.fetchNext())
                 rows.emplace_back(s.column(0).toInt64(), s.column(1).toText());
             return qint64(rows.size());
         },
         kNone, 0},
        {"DM->FillList of the list statement",
         [&dm, &listSql] {
             // The transaction is rolled back after the read, so the pass leaves nothing open.
             fb::Transaction tr(dm.DB);
             TPList list;
             dm.FillList(listSql, list, tr, {}, {});
             tr.rollback();
             return qint64(list.size());
         },
         kNone, 0},
        {"TDmVendor: ListVendors (sorted)",
         [&firstId] {
             TDmVendor module;
             const TPList list = module.ListVendors();
             firstId = list.empty() ? 0 : list.front().Key.toLongLong();
             return qint64(list.size());
         },
         kNone, 0},
        {"TDmVendor: ListVendors + LoadVendor(first)",
         [] {
             TDmVendor module;
             const TPList list = module.ListVendors();
             if (!list.empty())
                 module.LoadVendor(list.front().Key.toLongLong());
             // One is added when a vendor was loaded, so the printed result shows that the load
             // took place.
             return qint64(list.size()) + (module.Vendor.VendorId() > 0 ? 1 : 0);
         },
         kNone, 0},
    };
    // The screen pass is appended last, so passes.back() reaches it for the verdict.
    passes.push_back({"TFmVendor: construct, close, free",
                      [] {
                          auto *screen = new TFmVendor(nullptr);
                          screen->FormClose();
                          delete screen;
                          return qint64(1);
                      },
                      kNone, 0});
    // At least three repeats are run here, even when the import ran once.
    timePasses(passes, std::max(repeats, 3));
    // Every ratio below divides by the wall time of the bare id-and-name fetch.
    const Span bare = passes[0].best;
    for (const Timed &t : passes)
        std::printf("  %-44s %9.3f s  (cpu %7.3f s)  x%6.2f of bare  [%lld]\n", t.name, t.best.wall,
                    t.best.cpu, t.best.wall / bare.wall, static_cast<long long>(t.result));
    std::printf("  first vendor in list order: id %lld\n", static_cast<long long>(firstId));
    // The sorted list and the screen's opening against the bare fetch of the same rows.
    verdict.add(passes[kListVendorsPass].best.wall / bare.wall, kListTarget);
    // The screen's build, close and free is held to the same 1.5 times the bare fetch as the
    // sorted list.
    verdict.add(passes.back().best.wall / bare.wall, kListTarget);
    dm.DB.disconnect();
    verdict.print();
    // The exit code here reflects only the import's row checks; the timing verdict is printed by
    // the call above.
    return ok ? 0 : 1;
}

} // namespace

// QApplication is needed because the screen pass builds a widget, and the offscreen platform lets
// it run without a display.
int main(int argc, char **argv)
{
    // A benchmark opens no windows.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    bool ok = true;
    // positiveArgument clears ok on a bad argument, and the usage message is printed once after
    // all four are read.
    auto number = [&args, &ok](int index, int fallback) {
        return positiveArgument(args, index, fallback, ok);
    };
    const int existing = number(1, 50000);
    const int small = number(2, 50000);
    const int large = number(3, 100000);
    const int repeats = number(4, 1);
    if (!ok) {
        std::fprintf(stderr, "usage: bench_venimport [EXISTING [SMALL LARGE [REPEATS]]]\n");
        return 2;
    }
    // kListTarget is passed on to runReportingFailures along with the run.
    return runReportingFailures("bench_venimport", kListTarget,
                                [&] { return run(existing, small, large, repeats); });
}
