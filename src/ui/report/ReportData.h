#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace fb {
class Attachment;
class Transaction;
} // namespace fb

namespace kit::report {

// The rows a report walks, forward only. first() starts again from the top (a query is
// run again), so a two-pass run reads its data twice instead of holding it.
class ReportData {
public:
    virtual ~ReportData() = default;
    // Moves to the first row (re-reading the data); false when there is none.
    virtual bool first() = 0;
    // Moves to the next row; false past the last one.
    virtual bool next() = 0;
    // The column of the current row; names ignore letter case. Invalid when there is no
    // such column or no current row; a NULL column gives a null QVariant of its type.
    virtual QVariant value(const QString &field) const = 0;
    virtual bool hasField(const QString &field) const = 0;
    // The named detail data set of the current row, or nullptr. Its first() re-reads it
    // for the row the parent stands on at that moment.
    virtual ReportData *child(const QString &name) = 0;
};

// Rows held in memory: for tests and for the designer's sample data.
class MemoryData : public ReportData {
public:
    explicit MemoryData(QStringList columns = {}, std::vector<QVariantList> rows = {});
    void addRow(QVariantList row);
    // A child whose rows are made for the parent's current row by the given function.
    void addChild(const QString &name,
                  std::function<std::unique_ptr<MemoryData>(const MemoryData &parent)> make);

    bool first() override;
    bool next() override;
    QVariant value(const QString &field) const override;
    bool hasField(const QString &field) const override;
    ReportData *child(const QString &name) override;

private:
    QStringList FColumns;
    std::vector<QVariantList> FRows;
    int FRow = -1;
    std::map<QString, std::function<std::unique_ptr<MemoryData>(const MemoryData &)>> FMakers;
    std::map<QString, std::unique_ptr<MemoryData>> FChildren;
    // Set on a child made by addChild: first() makes its rows again for the parent's row.
    const MemoryData *FParent = nullptr;
    std::function<std::unique_ptr<MemoryData>(const MemoryData &)> FMake;
};

// A select statement in a given transaction, read from an open cursor as the report goes.
// Named parameters (":o_id", "?o_id") take their values from setParam, else from the
// parent's current row (the column of the same name); text blobs read as text.
class QueryData : public ReportData {
public:
    QueryData(fb::Attachment &db, fb::Transaction &tr, const QString &sql,
              ReportData *parent = nullptr);
    ~QueryData() override;

    void setParam(const QString &name, const QVariant &value);
    // A column computed from the current row, e.g. a gross from net and VAT.
    void addCalculated(const QString &name, std::function<QVariant(const ReportData &)> compute);
    // Adds a detail query whose parameters come from this data's current row; owned here.
    QueryData &addChild(const QString &name, const QString &sql);

    bool first() override;
    bool next() override;
    QVariant value(const QString &field) const override;
    bool hasField(const QString &field) const override;
    ReportData *child(const QString &name) override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace kit::report
