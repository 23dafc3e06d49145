#pragma once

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

    bool isDuplicate() const { return v_dup == u'Y'; }
};

// The vendor import: a supplier file read into a preview kept in name order,
// existing suppliers marked, and the ticked rows loaded into vendors.
class TVendorImport {
public:
    static constexpr int MaxText = 250;

    void Clear() { FRows.clear(); }
    // Reads a comma-separated file into the preview (replacing it). progress gets
    // the bytes read and the file size, and may return false to stop. Fails with
    // a message naming the line when the file cannot be read as text.
    void ImportCsv(const QString &path, const std::function<bool(qint64, qint64)> &progress = {});
    // Marks rows whose name exists among the vendors (id, name) exactly.
    void MarkDuplicates(const TPList &vendors);
    // Loads the ticked rows into vendors through the module and commits; returns
    // how many rows were written. On a failure nothing is committed.
    int Save(TDmVendor &module);

    const std::vector<TImportRow> &Rows() const { return FRows; }
    TImportRow &Row(int index) { return FRows.at(size_t(index)); }
    int Count() const { return int(FRows.size()); }
    void SetAdd(int index, bool add) { Row(index).v_add = add; }
    void SetAll(bool add);
    void RemoveRow(int index);

    // The five address lines joined by CR LF, always four of them.
    static QString AddressOf(const TImportRow &row);

private:
    void sortByName();
    std::vector<TImportRow> FRows;
};
