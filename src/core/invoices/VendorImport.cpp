/*
 * Reads vendor rows from a CSV file or a spreadsheet into a name-sorted preview, through one
 * ImportRows loop fed by a row source and a carry-on callback. MarkNotLoadable sets each row's
 * reason. The duplicate passes skip unloadable rows, so they rely on those reasons being set
 * first. Save writes the ticked loadable rows and finishes with one module save; on a refusal, an
 * error or a cancel it calls CancelVendor so nothing is kept.
 */
#include "VendorImport.h"

#include "base/CsvReader.h"
#include "base/Failure.h"
#include "base/SheetReader.h"
#include "data/FailureWords.h"
#include "reference/VendorName.h"
#include "reference/dVendor.h"

#include <QFile>
#include <QHash>
#include <algorithm>

void TVendorImport::ImportCsv(const QString &path,
                              const std::function<bool(qint64, qint64)> &progress)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Failure(QStringLiteral("Cannot open %1: %2").arg(path, file.errorString()));
    const qint64 size = file.size();
    kit::CsvReader reader(&file);
    try {
        ImportRows(
            [&reader](QStringList &fields, qint64 &line) {
                if (!reader.next(fields))
                    return false;
                line = reader.line();
                return true;
            },
            [&] { return !progress || progress(reader.bytesRead(), size); });
    } catch (const Failure &e) {
        // The preview stays as it was: a file is read whole or not at all.
        throw Failure(QStringLiteral("%1 could not be imported.\n%2").arg(path, e.message()));
    }
    // Reports completion at the end, also after the callback asked to stop.
    if (progress)
        progress(size, size);
}

void TVendorImport::ImportSpreadsheet(const QString &path,
                                      const std::function<bool(qint64, qint64)> &progress)
{
    // The whole sheet is read before any row; a Failure it throws passes unchanged, without the
    // path that CSV failures are given.
    const std::vector<kit::SheetRow> sheet = kit::SheetReader::read(path);
    const qint64 total = qint64(sheet.size());
    size_t at = 0;
    ImportRows(
        [&sheet, &at](QStringList &fields, qint64 &line) {
            if (at == sheet.size())
                return false;
            fields = sheet[at].cells;
            line = sheet[at].number;
            ++at;
            return true;
        },
        [&] { return !progress || progress(qint64(at), total); });
    if (progress)
        progress(total, total);
}

void TVendorImport::ImportRows(const RowSource &next, const std::function<bool()> &carryOn)
{
    std::vector<TImportRow> rows;
    QStringList fields;
    qint64 line = 0;
    // Each field is cut to MaxText characters, and a missing column gives an empty string.
    auto cut = [&fields](int column) {
        return column < fields.size() ? fields[column].left(MaxText) : QString();
    };
    while (next(fields, line)) {
        TImportRow row;
        row.v_line = line;
        row.v_name = cut(0);
        row.v_contact = cut(1);
        for (int i = 0; i < 5; ++i)
            row.v_address[i] = cut(2 + i);
        row.v_phone = cut(7);
        row.v_fax = cut(8);
        // Trailing blank fields are not counted: a line of 11 fields whose last two are blank
        // counts 9.
        row.v_fields = int(fields.size());
        while (row.v_fields > 0 && fields[row.v_fields - 1].trimmed().isEmpty())
            --row.v_fields;
        rows.push_back(std::move(row));
        // The callback is asked only every 1024 rows. A stop keeps the rows read so far, including
        // the one that triggered the check, as the new preview.
        if (carryOn && rows.size() % 1024 == 0 && !carryOn())
            break;
    }
    FRows = std::move(rows);
    // A stable sort, so rows whose names differ only in case keep their file order, which
    // MarkDuplicates relies on.
    sortByName();
}

void TVendorImport::sortByName()
{
    std::stable_sort(FRows.begin(), FRows.end(), [](const TImportRow &a, const TImportRow &b) {
        return a.v_name.compare(b.v_name, Qt::CaseInsensitive) < 0;
    });
}

// A nameSize of 0 or less turns off the length check. Only the first failing rule is kept as the
// reason, with an empty name checked first.
void TVendorImport::MarkNotLoadable(int nameSize)
{
    for (TImportRow &row : FRows) {
        if (row.v_name.trimmed().isEmpty())
            row.v_reason = QStringLiteral("No vendor name");
        else if (nameSize > 0 && row.v_name.size() > nameSize)
            row.v_reason = QStringLiteral("Vendor name longer than %1 characters").arg(nameSize);
        else if (row.v_fields > FieldCount)
            row.v_reason =
                QStringLiteral("%1 fields where a vendor has %2: the last %3 would be lost")
                    .arg(row.v_fields)
                    .arg(FieldCount)
                    .arg(row.v_fields - FieldCount);
        else
            row.v_reason.clear();
        // Unloadable rows lose their tick; loadable rows keep the tick they had.
        if (!row.isLoadable())
            row.v_add = false;
    }
}

TImportCounts TVendorImport::Counts() const
{
    TImportCounts counts;
    // Each row falls into exactly one of notLoadable, duplicates and fresh, so their sum equals
    // read; possibleDuplicates is counted on top of these.
    counts.read = Count();
    for (const TImportRow &row : FRows) {
        if (!row.isLoadable())
            ++counts.notLoadable;
        else if (row.isDuplicate())
            ++counts.duplicates;
        else
            ++counts.fresh;
        if (row.isLoadable() && row.isPossibleDuplicate())
            ++counts.possibleDuplicates;
    }
    return counts;
}

int TVendorImport::TickedCount() const
{
    return int(std::count_if(FRows.begin(), FRows.end(),
                             [](const TImportRow &row) { return row.v_add && row.isLoadable(); }));
}

void TVendorImport::MarkDuplicates(const TPList &vendors)
{
    // The first row (in name order) of each name, ignoring letter case: one hash
    // lookup per vendor instead of a scan of the preview.
    QHash<QString, int> firstRow;
    firstRow.reserve(Count());
    // The loop runs backwards, so a later insert overwrites an earlier one and each folded name
    // ends on its lowest index: rows 5 "ACME" and 3 "acme" leave 3.
    for (int i = Count() - 1; i >= 0; --i)
        if (FRows[size_t(i)].isLoadable())
            firstRow.insert(FRows[size_t(i)].v_name.toCaseFolded(), i);
    for (const TPListItem &vendor : vendors) {
        const QString name = vendor.Texts.value(0);
        const auto it = firstRow.constFind(name.toCaseFolded());
        if (it == firstRow.constEnd())
            continue;
        TImportRow &row = FRows[size_t(*it)];
        // Only the first row of a name is checked against each vendor; later rows with the same
        // name stay new.
        if (row.v_name != name)
            continue; // differs in letter case only: a new vendor
        // The match is unticked and keeps the vendor's id, so Save updates that vendor.
        row.v_dup = u'Y';
        row.v_add = false;
        row.v_db_id = vendor.Key.toLongLong();
    }
}

void TVendorImport::MarkPossibleDuplicates(const TPList &vendors)
{
    // The first vendor name for each folded key, used as the name a possible duplicate points to;
    // empty folds are skipped.
    QHash<QString, QString> firstName;
    firstName.reserve(qsizetype(vendors.size()));
    for (const TPListItem &vendor : vendors) {
        const QString name = vendor.Texts.value(0);
        const QString folded = vendorname::Fold(name);
        if (!folded.isEmpty() && !firstName.contains(folded))
            firstName.insert(folded, name);
    }
    for (TImportRow &row : FRows) {
        // Cleared first, so a rerun leaves no stale mark on a row that has since become a
        // duplicate or unloadable.
        row.v_possible_of.clear();
        if (!row.isLoadable() || row.isDuplicate())
            continue;
        const QString folded = vendorname::Fold(row.v_name);
        if (!folded.isEmpty())
            row.v_possible_of = firstName.value(folded);
    }
}

QString TImportRow::Remark() const
{
    // The unloadable reason takes precedence over the possible-duplicate remark.
    if (!isLoadable())
        return v_reason;
    if (isPossibleDuplicate())
        return vendorname::PossibleDuplicateText(v_possible_of);
    return QString();
}

void TVendorImport::SetAll(bool add)
{
    for (TImportRow &row : FRows)
        row.v_add = add && row.isLoadable();
}

void TVendorImport::RemoveRow(int index)
{
    // The index is not checked; the rows after it move down by one.
    FRows.erase(FRows.begin() + index);
}

QString TVendorImport::AddressOf(const TImportRow &row)
{
    QStringList lines;
    for (const QString &line : row.v_address)
        lines << line;
    // All five lines are kept, blank ones too, so "a" and "b" with three empty lines give
    // "a\r\nb\r\n\r\n\r\n".
    return lines.join(QStringLiteral("\r\n"));
}

TImportSaved TVendorImport::Save(TDmVendor &module, const std::function<bool(int, int)> &progress)
{
    TVendor &vendor = module.Vendor;
    std::vector<std::pair<size_t, qint64>> created;
    TImportSaved saved;
    // Counted only when progress is reported.
    const int toWrite = progress ? TickedCount() : 0;
    try {
        // Each row is loaded or created and saved one by one. Nothing is committed until
        // SaveVendor after the loop, so any refusal or cancel before it leaves the database
        // unchanged.
        for (size_t i = 0; i < FRows.size(); ++i) {
            const TImportRow &row = FRows[i];
            if (!row.v_add || !row.isLoadable())
                continue;
            // An existing vendor deleted on another workstation after the file was
            // read: updating it would make a new one.
            bool gone = false;
            try {
                if (row.isDuplicate()) {
                    vendor.LoadVendor(row.v_db_id);
                    gone = vendor.Data()->IsEmpty();
                } else {
                    vendor.New();
                }
                if (gone)
                    throw TImportRowRefused(
                        int(i),
                        QStringLiteral("Vendor \"%1\" (row %2 of the preview, line %3 of the file) "
                                       "is no longer in the database: another workstation "
                                       "deleted it after the file was read.\nNothing has been "
                                       "saved.")
                            .arg(row.v_name)
                            .arg(i + 1)
                            .arg(row.v_line));
                vendor.SetVendorName(row.v_name);
                vendor.SetContactName1(row.v_contact);
                vendor.SetAddress(AddressOf(row));
                vendor.SetPhone1(row.v_phone);
                vendor.SetFax1(row.v_fax);
                const qint64 id = vendor.VendorId();
                // The vendor code is set to the id as text before the record is saved.
                vendor.SetVendorCode(QString::number(id));
                vendor.Save();
                if (row.isDuplicate())
                    ++saved.updated;
                else
                    created.emplace_back(i, id);
            } catch (const TImportRowRefused &) {
                // Rethrown as is, so a refusal is not wrapped a second time by the Failure handler
                // below.
                throw;
            } catch (const Failure &e) {
                // A lost connection or a full disk is no fault of the row: it is said in
                // words where it is handled.
                if (!FailureWords::knownCause(e).isEmpty())
                    throw;
                // The preview row number is 1-based, i + 1, beside the file's own line number.
                throw TImportRowRefused(
                    int(i), QStringLiteral("Vendor \"%1\" (row %2 of the preview, line %3 of the "
                                           "file) was refused by the database:\n%4\nNothing "
                                           "has been saved.")
                                .arg(row.v_name)
                                .arg(i + 1)
                                .arg(row.v_line)
                                .arg(e.message()));
            }
            const int done = saved.updated + int(created.size());
            // A cancel drops everything written so far and returns zero counts instead of
            // throwing.
            if (progress && !progress(done, toWrite)) {
                module.CancelVendor();
                return TImportSaved{0, 0, true};
            }
        }
        module.SaveVendor();
    } catch (...) {
        // Nothing of a failed import is left to be committed by a later save.
        module.CancelVendor();
        throw;
    }
    // The new vendors exist now: a second save updates them instead of making
    // them again.
    for (const auto &[index, id] : created) {
        FRows[index].v_dup = u'Y';
        FRows[index].v_db_id = id;
    }
    saved.created = int(created.size());
    return saved;
}
