#pragma once

#include <QHash>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <cstdint>
#include <optional>
#include <set>
#include <vector>

namespace kit {

// A cross-tabulation cube: rows of a result (usually groups a query already made) are
// gathered by their dimension values, and the sums and counts of every combination of
// members, with a subtotal for every member and a grand total, are ready for a grid
// to show. Dimensions are placed on the row axis, the column axis or left inactive
// (added up over); members of a dimension are sorted, a NULL value being a member of its
// own that sorts first. Sums are kept as 4-decimal amounts, so totals are exact however
// the groups are added together.
class PivotCube {
public:
    static constexpr int MaxDimensions = 5;
    static constexpr int MaxSummaries = 10;

    enum class SummaryKind {
        Sum,      // adds up its field
        Count,    // adds up its field: the source rows carry counts of the rows they stand for
        CountAll, // likewise; without a field, every source row counts one
        Average,  // a sum summary divided by a count summary of the same cell
    };
    enum class Axis { Rows, Columns };
    enum class EntryKind {
        Member,    // a member of the axis's last dimension, or a collapsed member
        Subtotal,  // the total of an expanded member, after its members below
        GrandTotal // the total of the whole axis, last
    };
    // One row (or column) of the cross-tab, in the order shown.
    struct Entry {
        EntryKind kind = EntryKind::GrandTotal;
        int node = 0;
        int level = -1; // the dimension's place on the axis; -1 for the grand total
    };

    // Definitions first; each returns the new one's index. More than the limits raise
    // Failure. Fields index the measures of addRow.
    int addDimension(const QString &name);
    int addSummary(const QString &name, SummaryKind kind, int field, const QString &format = {});
    int addAverage(const QString &name, int sumSummary, int countSummary,
                   const QString &format = {});

    int dimensionCount() const { return int(FDimensions.size()); }
    const QString &dimensionName(int dimension) const
    {
        return FDimensions[size_t(dimension)].name;
    }
    int summaryCount() const { return int(FSummaries.size()); }
    const QString &summaryName(int summary) const { return FSummaries[size_t(summary)].name; }
    const QString &summaryFormat(int summary) const { return FSummaries[size_t(summary)].format; }
    SummaryKind summaryKind(int summary) const { return FSummaries[size_t(summary)].kind; }

    // Loading: clear() forgets the rows (keeping definitions, arrangement and sort
    // orders); addRow takes one value per dimension (a null QVariant for NULL) and the
    // measures the summaries name (a null one is left out of its sum).
    void clear();
    void addRow(const QVariantList &dimensions, const QVariantList &measures);
    // Distinct combinations of dimension members held.
    int groupCount() const { return int(FGroupCount); }
    int memberCount(int dimension) const
    {
        return int(FDimensions[size_t(dimension)].members.size());
    }

    // Which dimensions lie on which axis, in order; the others are inactive. Collapsed
    // members of an axis whose dimensions change are expanded again.
    void arrange(const std::vector<int> &rows, const std::vector<int> &columns);
    const std::vector<int> &rowDimensions() const { return FAxes[0].dimensions; }
    const std::vector<int> &columnDimensions() const { return FAxes[1].dimensions; }
    const std::vector<int> &dimensions(Axis axis) const { return FAxes[int(axis)].dimensions; }

    void setDescending(int dimension, bool descending);
    bool descending(int dimension) const { return FDimensions[size_t(dimension)].descending; }

    // A member shown as its total alone, or with its members below again. Members of
    // an axis's last dimension have nothing below them and stay as they are.
    void setCollapsed(Axis axis, int node, bool collapsed);
    bool isCollapsed(Axis axis, int node) const;
    // Every member of the dimension at that place on the axis at once.
    void setLevelCollapsed(Axis axis, int level, bool collapsed);

    // The cross-tab as it stands (worked out again on first use after a change).
    const std::vector<Entry> &entries(Axis axis) const;
    // The text of the member at a level on the path to a node ("" above the node's own
    // level); the NULL member reads nullText().
    QString memberText(Axis axis, int node, int level) const;
    bool memberIsNull(Axis axis, int node, int level) const;
    int nodeLevel(Axis axis, int node) const;
    // The node at a level on the path to a node (the node itself at its own level);
    // -1 below the node's level.
    int ancestor(Axis axis, int node, int level) const;
    // The summary of the cell where a row and a column entry meet; empty where no source
    // row falls (and for an average over no rows).
    std::optional<double> value(int rowNode, int columnNode, int summary) const;

    static QString nullText() { return QStringLiteral("(none)"); }
    // About how many bytes the cube holds: members, groups and the cross-tab's cells.
    size_t memoryBytes() const;

private:
    struct Dimension {
        QString name;
        std::vector<QString> members;
        int nullMember = -1;
        QHash<QString, int> index;
        bool descending = false;
        std::vector<int> rank; // by member: its place in the sort order
        bool ranked = false;
    };
    struct Summary {
        QString name;
        SummaryKind kind;
        int field;
        int countSummary;
        QString format;
    };
    struct Node {
        int parent;
        int level;
        int member;
        std::vector<int> children;
    };
    struct AxisState {
        std::vector<int> dimensions;
        std::vector<Node> nodes;
        std::vector<Entry> entries;
        std::set<std::vector<int>> collapsed; // member paths
    };
    // Sparse cells keyed by row node and column node, open addressing.
    class CellTable {
    public:
        void reset(size_t expected, int width);
        qint64 *at(std::uint64_t key); // made zero on first use
        const qint64 *find(std::uint64_t key) const;
        size_t size() const { return FUsed; }
        size_t bytes() const;

    private:
        void grow();
        std::vector<std::uint64_t> FKeys;
        std::vector<int> FSlots;
        std::vector<qint64> FValues;
        size_t FUsed = 0;
        int FWidth = 1;
    };

    int member(int dimension, const QVariant &value);
    void rank(Dimension &dimension) const;
    void rebuild() const;
    void buildAxis(AxisState &axis, std::vector<int> &leafOfGroup) const;
    void refreshEntries(AxisState &axis) const;
    void addEntries(AxisState &axis, int node) const;
    std::vector<int> pathOf(const AxisState &axis, int node) const;
    static std::uint64_t cellKey(int rowNode, int columnNode)
    {
        return (std::uint64_t(std::uint32_t(rowNode)) << 32) | std::uint32_t(columnNode);
    }

    std::vector<Dimension> FDimensions;
    std::vector<Summary> FSummaries;
    int FFields = 0;
    // The groups: member ids (one per dimension) and accumulated values (one per summary).
    std::vector<int> FGroupMembers;
    std::vector<qint64> FGroupValues;
    size_t FGroupCount = 0;
    QHash<QByteArray, int> FGroupIndex;

    mutable AxisState FAxes[2];
    mutable CellTable FCells;
    mutable bool FDirty = true;
};

} // namespace kit
