/*
 * Presents a PivotCube as a flat Qt table: each table row is one row-axis entry, the first
 * labelColumns() columns hold that entry's member path, and each later column maps to one
 * column-axis entry shifted by the label count. Cells are read from the cube on demand for the
 * chosen summary, so the model holds only the cube reference and the summary index, and refresh()
 * makes views re-read everything after the cube changes. tableText turns any model's header and
 * display texts into separated, quoted lines for CSV files or the clipboard.
 */
#include "PivotModel.h"

#include "base/FormatFloat.h"

#include <QFont>

namespace kit {

using Axis = PivotCube::Axis;
using Kind = PivotCube::EntryKind;

PivotModel::PivotModel(PivotCube &cube, QObject *parent) : QAbstractTableModel(parent), FCube(cube)
{}

void PivotModel::setSummary(int summary)
{
    // Out-of-range indexes and the summary already chosen are ignored, so an unchanged choice
    // causes no view reset.
    if (summary < 0 || summary >= FCube.summaryCount() || summary == FSummary)
        return;
    FSummary = summary;
    refresh();
}

void PivotModel::refresh()
{
    // An empty reset is enough: views re-query the row and column counts and every cell, which
    // matters because the cube's entry lists may have changed length.
    beginResetModel();
    endResetModel();
}

int PivotModel::labelColumns() const
{
    // With no row dimension one label column remains, so the grand-total row still has a cell for
    // its label; two row dimensions give label columns 0 and 1.
    return std::max<int>(1, int(FCube.rowDimensions().size()));
}

const PivotCube::Entry &PivotModel::rowEntry(int row) const
{
    return FCube.entries(Axis::Rows)[size_t(row)];
}

const PivotCube::Entry &PivotModel::columnEntry(int column) const
{
    // Shifts past the label columns: with 2 label columns, table column 5 is column entry 3;
    // columns below labelColumns() are not checked here.
    return FCube.entries(Axis::Columns)[size_t(column - labelColumns())];
}

int PivotModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(FCube.entries(Axis::Rows).size());
}

int PivotModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : labelColumns() + int(FCube.entries(Axis::Columns).size());
}

// The level argument is the label column. A member fills columns 0 to its own level with its path
// and leaves deeper ones blank; a subtotal at level 1 under "North" for "Retail" reads "North",
// "Retail Total", then blanks.
QString PivotModel::rowLabel(const PivotCube::Entry &entry, int level) const
{
    switch (entry.kind) {
    case Kind::GrandTotal:
        return level == 0 ? tr("Grand Total") : QString();
    case Kind::Member:
        return level <= entry.level ? FCube.memberText(Axis::Rows, entry.node, level) : QString();
    case Kind::Subtotal:
        if (level < entry.level)
            return FCube.memberText(Axis::Rows, entry.node, level);
        if (level == entry.level)
            return tr("%1 Total").arg(FCube.memberText(Axis::Rows, entry.node, level));
        return {};
    }
    return {};
}

QString PivotModel::columnLabel(const PivotCube::Entry &entry) const
{
    // With no column dimensions the single grand-total column carries the summary's name instead
    // of "Grand Total".
    if (entry.kind == Kind::GrandTotal)
        return FCube.columnDimensions().empty() ? FCube.summaryName(FSummary) : tr("Grand Total");
    QStringList path;
    // The header joins the member path down to the entry's level, e.g. "North / Retail", or "North
    // / Retail Total" for a subtotal.
    for (int level = 0; level <= entry.level; ++level)
        path << FCube.memberText(Axis::Columns, entry.node, level);
    const QString text = path.join(QStringLiteral(" / "));
    return entry.kind == Kind::Subtotal ? tr("%1 Total").arg(text) : text;
}

QVariant PivotModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const PivotCube::Entry &row = rowEntry(index.row());
    const int labels = labelColumns();
    const bool isLabel = index.column() < labels;
    switch (role) {
    case Qt::DisplayRole: {
        if (isLabel)
            return rowLabel(row, index.column());
        // The value is looked up by the row entry's node and the column entry's node; no value
        // gives an empty cell rather than a zero.
        const std::optional<double> v =
            FCube.value(row.node, columnEntry(index.column()).node, FSummary);
        return v ? formatFloat(FCube.summaryFormat(FSummary), *v) : QString();
    }
    case Qt::TextAlignmentRole:
        return int(Qt::AlignVCenter | (isLabel ? Qt::AlignLeft : Qt::AlignRight));
    case Qt::FontRole: {
        // Bold for subtotal and grand-total rows everywhere, and for value cells under total
        // columns; label cells of member rows stay plain.
        const bool total = row.kind != Kind::Member ||
                           (!isLabel && columnEntry(index.column()).kind != Kind::Member);
        if (!total)
            return {};
        QFont font;
        font.setBold(true);
        return font;
    }
    case Qt::ToolTipRole:
        // The hint appears only on the label column matching the member's own level, not on the
        // ancestor texts repeated to its left.
        if (isLabel && row.kind == Kind::Member && index.column() == row.level &&
            FCube.isCollapsed(Axis::Rows, row.node))
            return tr("Collapsed: double-click to show its members");
        return {};
    default:
        return {};
    }
}

QVariant PivotModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (section < labelColumns()) {
        const std::vector<int> &rows = FCube.rowDimensions();
        // A section past the row dimensions occurs only when there are none, leaving the single
        // label column unheaded.
        return section < int(rows.size()) ? FCube.dimensionName(rows[size_t(section)]) : QString();
    }
    // Keeps columnEntry from indexing past the column entries for sections beyond the table.
    if (section >= columnCount())
        return {};
    return columnLabel(columnEntry(section));
}

namespace {

QString field(const QString &text, QChar separator)
{
    // Plain text passes unchanged; otherwise quotes are doubled and the whole is wrapped, so a"b
    // becomes "a""b".
    if (!text.contains(separator) && !text.contains(u'"') && !text.contains(u'\n') &&
        !text.contains(u'\r'))
        return text;
    QString quoted = text;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

} // namespace

QString tableText(const QAbstractItemModel &model, QChar separator, const QString &lineEnd)
{
    QString text;
    const int columns = model.columnCount();
    QStringList fields;
    // The header row comes first, using the headers' display texts.
    for (int c = 0; c < columns; ++c)
        fields << field(model.headerData(c, Qt::Horizontal).toString(), separator);
    text += fields.join(separator) + lineEnd;
    for (int r = 0; r < model.rowCount(); ++r) {
        fields.clear();
        for (int c = 0; c < columns; ++c)
            fields << field(model.index(r, c).data().toString(), separator);
        text += fields.join(separator) + lineEnd;
    }
    return text;
}

} // namespace kit
