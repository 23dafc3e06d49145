/*
 * Implements the two row sources behind the report's forward-only data interface. MemoryData keeps
 * columns and rows in memory and makes child data sets on request from stored maker functions; a
 * child's first() calls its maker with the parent, so its rows follow the parent's current row.
 * QueryData wraps a statement: first() closes any open cursor, binds parameters from its own
 * values or from the parent's current row, prepares once, opens a cursor and fetches. value()
 * turns a field name into a calculated or select column through a cached slot, and blob columns
 * are read on demand and kept until the next fetch.
 */
#include "ReportData.h"

#include "ReportLayout.h"
#include "fb/Attachment.h"
#include "fb/Blob.h"
#include "fb/Statement.h"
#include "fb/Transaction.h"

#include <QHash>
#include <firebird/Interface.h>

namespace kit::report {

namespace {

// Linear search ignoring letter case, so the first of two columns that differ only in case wins;
// for example columns {"Id", "NAME"} and field "name" give 1.
int columnIndex(const QStringList &columns, const QString &field)
{
    for (qsizetype i = 0; i < columns.size(); ++i)
        if (columns[i].compare(field, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

} // namespace

// ---- MemoryData

MemoryData::MemoryData(QStringList columns, std::vector<QVariantList> rows)
    : FColumns(std::move(columns)), FRows(std::move(rows))
{}

void MemoryData::addRow(QVariantList row)
{
    FRows.push_back(std::move(row));
}

// Keys are lower-cased, so "Lines" and "lines" name one child. A child already made keeps its
// object but takes the new maker, which its next first() uses.
void MemoryData::addChild(const QString &name,
                          std::function<std::unique_ptr<MemoryData>(const MemoryData &)> make)
{
    const QString key = name.toLower();
    if (auto it = FChildren.find(key); it != FChildren.end())
        it->second->FMake = make;
    FMakers[key] = std::move(make);
}

bool MemoryData::first()
{
    // Only a child created through child() has both a maker and a parent; a top-level MemoryData
    // just rewinds its own rows.
    if (FMake && FParent) {
        // The maker sees the parent as it stands now, so the rows made belong to the parent's
        // current row.
        std::unique_ptr<MemoryData> fresh = FMake(*FParent);
        if (fresh) {
            FColumns = std::move(fresh->FColumns);
            FRows = std::move(fresh->FRows);
            // Makers of the fresh data are moved onto this object so that grandchildren work;
            // fresh is dropped at the end of the block.
            for (auto &[key, make] : fresh->FMakers)
                addChild(key, std::move(make));
        } else {
            // A null result from the maker means no rows; the columns of the previous run are
            // kept.
            FRows.clear();
        }
    }
    // -1 means no current row; it is also the initial value, so next() before first() returns
    // false.
    FRow = FRows.empty() ? -1 : 0;
    return FRow == 0;
}

bool MemoryData::next()
{
    if (FRow < 0)
        return false;
    // The index stops at the row count. With 2 rows: first() gives 0, next() gives 1 (true), then
    // 2 (false), and further calls stay at 2 and return false.
    if (FRow < int(FRows.size()))
        ++FRow;
    return FRow < int(FRows.size());
}

QVariant MemoryData::value(const QString &field) const
{
    if (FRow < 0 || FRow >= int(FRows.size()))
        return QVariant();
    const int column = columnIndex(FColumns, field);
    const QVariantList &row = FRows[size_t(FRow)];
    // A row shorter than the column list gives an invalid QVariant for the columns it lacks.
    if (column < 0 || column >= row.size())
        return QVariant();
    return row[column];
}

bool MemoryData::hasField(const QString &field) const
{
    return columnIndex(FColumns, field) >= 0;
}

// Children are made on first request and owned by FChildren, so later calls return the same
// pointer. A new child has no rows until its first() runs the maker.
ReportData *MemoryData::child(const QString &name)
{
    const QString key = name.toLower();
    if (auto it = FChildren.find(key); it != FChildren.end())
        return it->second.get();
    auto maker = FMakers.find(key);
    if (maker == FMakers.end())
        return nullptr;
    auto child = std::make_unique<MemoryData>();
    child->FParent = this;
    child->FMake = maker->second;
    return FChildren.emplace(key, std::move(child)).first->second.get();
}

// ---- QueryData

namespace {

// Where a field name leads: a column of the select or a calculated column.
struct FieldSlot {
    enum Kind { None, Column, Calculated } kind = None;
    int index = -1;
};

// A NULL keeps the type of its column, so that a format can still tell a missing amount
// from a missing date.
QVariant typedNull(const fb::ColumnInfo &column)
{
    // Scaled integers (scale other than 0) give a null double and unscaled ones a null qlonglong,
    // matching the kinds the non-null values are read as.
    switch (column.type) {
    case SQL_VARYING:
    case SQL_TEXT:
        return QVariant(QMetaType::fromType<QString>());
    case SQL_BLOB:
        return column.isTextBlob() ? QVariant(QMetaType::fromType<QString>())
                                   : QVariant(QMetaType::fromType<QByteArray>());
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
        return column.scale == 0 ? QVariant(QMetaType::fromType<qlonglong>())
                                 : QVariant(QMetaType::fromType<double>());
    case SQL_FLOAT:
    case SQL_DOUBLE:
        return QVariant(QMetaType::fromType<double>());
    case SQL_TIMESTAMP:
        return QVariant(QMetaType::fromType<QDateTime>());
    case SQL_TYPE_DATE:
        return QVariant(QMetaType::fromType<QDate>());
    case SQL_TYPE_TIME:
        return QVariant(QMetaType::fromType<QTime>());
    case SQL_BOOLEAN:
        return QVariant(QMetaType::fromType<bool>());
    // Types not listed give a plain invalid QVariant, which cannot be told from a missing column.
    default:
        return QVariant();
    }
}

} // namespace

struct QueryData::Impl {
    // The attachment and transaction are held by reference, so they must outlive this data and its
    // children.
    Impl(fb::Attachment &db_, fb::Transaction &tr_, const QString &sql, ReportData *parent_)
        : db(db_), tr(tr_), statement(db_, sql), parent(parent_)
    {}

    fb::Attachment &db;
    fb::Transaction &tr;
    fb::Statement statement;
    ReportData *parent;
    std::map<QString, QVariant> params; // by lower-case name
    // Searched before the select columns, so a calculated name hides a select column of the same
    // name.
    std::vector<std::pair<QString, std::function<QVariant(const ReportData &)>>> calculated;
    std::vector<std::pair<QString, std::unique_ptr<QueryData>>> children;
    std::shared_ptr<const fb::RowLayout> layout;
    bool onRow = false;
    // Field names as the renderer asks for them, so each spelling is looked up once.
    mutable QHash<QString, FieldSlot> fieldSlots;
    // Blobs of the current row already read.
    mutable QHash<int, QVariant> blobs;

    // The cache is keyed by the exact spelling asked for, so "NAME" and "name" get an entry each;
    // misses are cached too once the layout is known.
    FieldSlot slot(const QString &field) const
    {
        if (auto it = fieldSlots.constFind(field); it != fieldSlots.constEnd())
            return *it;
        FieldSlot s;
        for (size_t i = 0; i < calculated.size(); ++i)
            if (calculated[i].first.compare(field, Qt::CaseInsensitive) == 0) {
                s = {FieldSlot::Calculated, int(i)};
                break;
            }
        if (s.kind == FieldSlot::None && layout) {
            const int column = layout->indexOf(field);
            if (column >= 0)
                s = {FieldSlot::Column, column};
        }
        // Before the first run the columns are not known yet; only remember what is final.
        if (layout)
            fieldSlots.insert(field, s);
        return s;
    }

    void bindParams()
    {
        // Each parameter position takes a setParam value first, then the parent's column of the
        // same name; otherwise the error names it, or for an unnamed one its position from 1, so
        // the second "?" without a value reports "2".
        for (int i = 0; i < statement.paramCount(); ++i) {
            const QString &name = statement.paramName(i);
            if (auto it = params.find(name); it != params.end()) {
                statement.setValue(i, it->second);
            } else if (parent && parent->hasField(name)) {
                statement.setValue(i, parent->value(name));
            } else {
                throw ReportError(
                    QStringLiteral("The report query has no value for its parameter \"%1\".")
                        .arg(name.isEmpty() ? QString::number(i + 1) : name));
            }
        }
    }

    void describe()
    {
        // Prepares only once; the output layout is kept across runs, and the slot cache is emptied
        // so every lookup starts from the new layout.
        if (layout)
            return;
        statement.prepare(tr);
        layout = statement.sharedOutputLayout();
        fieldSlots.clear();
    }

    bool fetch()
    {
        // Cleared before each fetch, so a blob of the previous row is never returned.
        blobs.clear();
        onRow = statement.fetchNext();
        return onRow;
    }

    QVariant columnValue(int index) const
    {
        const fb::RawValue raw = statement.column(index);
        if (raw.null)
            return typedNull(*raw.column);
        if (!raw.column->isBlob())
            return raw.toVariant();
        if (auto it = blobs.constFind(index); it != blobs.constEnd())
            return *it;
        // A blob is read through its id once per row, decoded as UTF-8 for text blobs, and cached
        // by column index.
        const QByteArray bytes = fb::readBlob(db, tr, raw.toVariant().value<fb::BlobId>());
        const QVariant v =
            raw.column->isTextBlob() ? QVariant(QString::fromUtf8(bytes)) : QVariant(bytes);
        blobs.insert(index, v);
        return v;
    }
};

QueryData::QueryData(fb::Attachment &db, fb::Transaction &tr, const QString &sql,
                     ReportData *parent)
    : d(std::make_unique<Impl>(db, tr, sql, parent))
{}

QueryData::~QueryData() = default;

void QueryData::setParam(const QString &name, const QVariant &value)
{
    d->params[name.toLower()] = value;
}

// Emptying the cache matters because the new name may hide a column already resolved under that
// name.
void QueryData::addCalculated(const QString &name,
                              std::function<QVariant(const ReportData &)> compute)
{
    d->calculated.emplace_back(name, std::move(compute));
    d->fieldSlots.clear();
}

QueryData &QueryData::addChild(const QString &name, const QString &sql)
{
    // The child shares the attachment and transaction and takes this as parent, so its parameters
    // come from this query's current row each time its first() runs. The returned reference stays
    // valid while this object lives.
    auto child = std::make_unique<QueryData>(d->db, d->tr, sql, this);
    QueryData &ref = *child;
    d->children.emplace_back(name, std::move(child));
    return ref;
}

bool QueryData::first()
{
    // onRow goes false first, so value() returns invalid if binding or opening throws.
    d->onRow = false;
    d->statement.closeCursor();
    d->bindParams();
    d->describe();
    d->statement.openCursor(d->tr);
    return d->fetch();
}

bool QueryData::next()
{
    // Before first() or after the last row the cursor is not touched again.
    if (!d->onRow)
        return false;
    return d->fetch();
}

QVariant QueryData::value(const QString &field) const
{
    const FieldSlot s = d->slot(field);
    if (s.kind == FieldSlot::None || !d->onRow)
        return QVariant();
    if (s.kind == FieldSlot::Calculated)
        return d->calculated[size_t(s.index)].second(*this);
    return d->columnValue(s.index);
}

bool QueryData::hasField(const QString &field) const
{
    // Prepares the statement when needed, so select columns can be checked before the first run.
    d->describe();
    return d->slot(field).kind != FieldSlot::None;
}

ReportData *QueryData::child(const QString &name)
{
    for (auto &[childName, child] : d->children)
        if (childName.compare(name, Qt::CaseInsensitive) == 0)
            return child.get();
    return nullptr;
}

} // namespace kit::report
