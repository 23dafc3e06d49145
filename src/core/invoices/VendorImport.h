#pragma once

#include "base/Failure.h"
#include "data/data.h"

#include <QString>
#include <functional>
#include <vector>

class TDmVendor;

// One line of an imported supplier file, as the preview shows it.
struct TImportRow {
    bool v_add = true;
    QString v_name;
    QString v_contact;
    QString v_address[5];
    QString v_phone;
    QString v_fax;
    QChar v_dup = u'N';
    qint64 v_db_id = 0;
    // Why the row cannot be loaded; empty for a row that can.
    QString v_reason;
    // The existing vendor whose name the row's may be another way of writing (see
    // vendorname::Fold), for the user to decide; empty when there is none. It does
    // not stop the row from loading as a new vendor.
    QString v_possible_of;
    // The file line the row was read from (from 1).
    qint64 v_line = 0;
    // The fields the line holds, up to its last one that is not empty.
    int v_fields = 0;

    bool isDuplicate() const { return v_dup == u'Y'; }
    bool isLoadable() const { return v_reason.isEmpty(); }
    bool isPossibleDuplicate() const { return !v_possible_of.isEmpty() && !isDuplicate(); }
    // What the preview says of the row: why it cannot be loaded, else whom it may
    // repeat, else nothing.
    QString Remark() const;
};

// What a read preview holds, as the screen reports it.
struct TImportCounts {
    int read = 0;
    int fresh = 0;
    int duplicates = 0;
    int notLoadable = 0;
    // New rows whose name may repeat an existing vendor's; counted among the new.
    int possibleDuplicates = 0;
};

// What a save did; nothing at all when it was cancelled.
struct TImportSaved {
    int created = 0;
    int updated = 0;
    bool cancelled = false;
};

// The database refused one row of the preview; nothing of the save was kept.
class TImportRowRefused : public Failure {
public:
    TImportRowRefused(int row, const QString &message) : Failure(message), FRow(row) {}
    // The refused row's index in the preview.
    int Row() const { return FRow; }

private:
    int FRow;
};

// The vendor import: a supplier file read into a preview kept in name order,
// existing suppliers marked, and the ticked rows loaded into vendors.
class TVendorImport {
public:
    static constexpr int MaxText = 250;
    // The fields of a vendor's line: name, contact, five address lines, phone, fax.
    static constexpr int FieldCount = 9;

    void Clear() { FRows.clear(); }
    // Reads a comma-separated file into the preview (replacing it). progress gets
    // the bytes read and the file size, and may return false to stop. Fails with
    // a message naming the line when the file cannot be read as text.
    void ImportCsv(const QString &path, const std::function<bool(qint64, qint64)> &progress = {});
    // Reads the first sheet of a spreadsheet file (.xls, .xlsx or .ods) into the
    // preview (replacing it), each row with something in it a line of the file.
    // progress gets the rows taken and the rows read, and may return false to stop.
    // Fails with kit::SheetFailure when the file is of no kind read, or too new or
    // damaged to be read.
    void ImportSpreadsheet(const QString &path,
                           const std::function<bool(qint64, qint64)> &progress = {});
    // Yields the next row's fields and the line (or sheet row) it came from; false
    // at the end.
    using RowSource = std::function<bool(QStringList &fields, qint64 &line)>;
    // Fills the preview (replacing it) from the rows a source yields; carryOn is asked
    // now and then and may return false to stop reading.
    void ImportRows(const RowSource &next, const std::function<bool()> &carryOn = {});
    // Unticks the rows that cannot be loaded as they stand (no name, a name longer
    // than nameSize characters, or more fields than a vendor has, which would be lost)
    // and gives each its reason.
    void MarkNotLoadable(int nameSize);
    // Marks rows whose name exists among the vendors (id, name) exactly.
    void MarkDuplicates(const TPList &vendors);
    // Beside those, notes on each loadable row not so marked the first vendor (in the
    // list's order) whose name folds like the row's: written another way (case,
    // accents, punctuation, "Ltd" for "Limited"...), it may be the same supplier.
    // The row stays as it was, ticked or not.
    void MarkPossibleDuplicates(const TPList &vendors);
    TImportCounts Counts() const;
    // Loads the ticked rows into vendors through the module and commits. progress
    // gets the rows written and the rows to write, and may return false to stop
    // before the commit. A stopped save or a failure commits nothing; a row the
    // database refuses fails with TImportRowRefused naming it.
    TImportSaved Save(TDmVendor &module, const std::function<bool(int, int)> &progress = {});
    int TickedCount() const;

    const std::vector<TImportRow> &Rows() const { return FRows; }
    TImportRow &Row(int index) { return FRows.at(size_t(index)); }
    int Count() const { return int(FRows.size()); }
    // A row that cannot be loaded stays unticked.
    void SetAdd(int index, bool add) { Row(index).v_add = add && Row(index).isLoadable(); }
    void SetAll(bool add);
    void RemoveRow(int index);

    // The five address lines joined by CR LF, always four of them.
    static QString AddressOf(const TImportRow &row);

private:
    void sortByName();
    std::vector<TImportRow> FRows;
};
