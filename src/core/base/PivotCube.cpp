/*
 * Aggregates rows into a pivot with a row axis and a column axis. Dimensions and summaries are
 * declared first. addRow then maps each dimension value to a member id, finds or creates the group
 * for that combination of ids and adds the row's measures into the group's integer totals. Changes
 * to the declarations, the rows, the arrangement or the sort order mark the cube dirty, and the
 * next read through entries or value rebuilds it: members are ranked, each axis becomes a tree of
 * member nodes, and each group's totals are added into a hash table of cells, one for every pair
 * of its row and column ancestors. Collapse state is kept per axis as member paths and only
 * reshapes the entry list.
 */
#include "PivotCube.h"

#include "Currency.h"
#include "Failure.h"

#include <algorithm>
#include <unordered_map>

namespace kit {

namespace {

constexpr std::uint64_t kEmpty = ~std::uint64_t(0);

// Throws instead of wrapping, naming the summary whose total would overflow.
qint64 checkedAdd(qint64 a, qint64 b, const QString &summary)
{
    qint64 result;
    if (__builtin_add_overflow(a, b, &result))
        throw Failure(QStringLiteral("The total of %1 is too large to hold.").arg(summary));
    return result;
}

} // namespace

int PivotCube::addDimension(const QString &name)
{
    if (dimensionCount() >= MaxDimensions)
        throw Failure(QStringLiteral("A pivot holds at most %1 dimensions.").arg(MaxDimensions));
    // Group keys and value arrays are sized by the number of dimensions and summaries, so both are
    // fixed once the first row is in.
    if (FGroupCount > 0)
        throw Failure(QStringLiteral("Dimensions are defined before rows are added."));
    Dimension d;
    d.name = name;
    FDimensions.push_back(std::move(d));
    FDirty = true;
    return dimensionCount() - 1;
}

int PivotCube::addSummary(const QString &name, SummaryKind kind, int field, const QString &format)
{
    if (summaryCount() >= MaxSummaries)
        throw Failure(QStringLiteral("A pivot holds at most %1 summaries.").arg(MaxSummaries));
    if (FGroupCount > 0)
        throw Failure(QStringLiteral("Summaries are defined before rows are added."));
    // Averages are made only through addAverage. A field of -1 is allowed only for CountAll, which
    // counts rows; every other kind reads the measure at field.
    if (kind == SummaryKind::Average || field < -1 || (field < 0 && kind != SummaryKind::CountAll))
        throw Failure(QStringLiteral("The summary %1 has no field to add up.").arg(name));
    FSummaries.push_back({name, kind, field, -1, format});
    // FFields is the number of measures addRow requires: one past the highest field in use.
    FFields = std::max(FFields, field + 1);
    FDirty = true;
    return summaryCount() - 1;
}

int PivotCube::addAverage(const QString &name, int sumSummary, int countSummary,
                          const QString &format)
{
    if (summaryCount() >= MaxSummaries)
        throw Failure(QStringLiteral("A pivot holds at most %1 summaries.").arg(MaxSummaries));
    // An index out of range reads as Average, so it fails both checks below.
    auto kindOf = [this](int s) {
        return s >= 0 && s < summaryCount() ? FSummaries[size_t(s)].kind : SummaryKind::Average;
    };
    if (kindOf(sumSummary) != SummaryKind::Sum || (kindOf(countSummary) != SummaryKind::Count &&
                                                   kindOf(countSummary) != SummaryKind::CountAll))
        throw Failure(QStringLiteral("The average %1 needs a sum and a count.").arg(name));
    // An average keeps the sum's index in field and the count's in countSummary; its own value
    // slot stays zero, and value() divides the other two.
    FSummaries.push_back({name, SummaryKind::Average, sumSummary, countSummary, format});
    FDirty = true;
    return summaryCount() - 1;
}

// Declared dimensions, summaries and the axis arrangement survive; members, groups and collapse
// state are dropped.
void PivotCube::clear()
{
    for (Dimension &d : FDimensions) {
        d.members.clear();
        d.nullMember = -1;
        d.index.clear();
        d.rank.clear();
        d.ranked = false;
    }
    FGroupMembers.clear();
    FGroupValues.clear();
    FGroupIndex.clear();
    FGroupCount = 0;
    for (AxisState &axis : FAxes)
        axis.collapsed.clear();
    FDirty = true;
}

int PivotCube::member(int dimension, const QVariant &value)
{
    Dimension &d = FDimensions[size_t(dimension)];
    // All null values share one member, made on first use; its text stays empty and its id is kept
    // in nullMember.
    if (value.isNull()) {
        if (d.nullMember < 0) {
            d.nullMember = int(d.members.size());
            d.members.emplace_back();
            d.ranked = false;
        }
        return d.nullMember;
    }
    // Values are told apart by their text, so values whose toString() agree share one member.
    const QString text = value.toString();
    auto found = d.index.constFind(text);
    if (found != d.index.constEnd())
        return *found;
    const int id = int(d.members.size());
    d.members.push_back(text);
    d.index.insert(text, id);
    // A new member has no rank yet; rebuild re-ranks any dimension marked unranked.
    d.ranked = false;
    return id;
}

void PivotCube::addRow(const QVariantList &dimensions, const QVariantList &measures)
{
    if (dimensions.size() != dimensionCount() || measures.size() < FFields)
        throw Failure(QStringLiteral("A pivot row needs %1 dimension values and %2 measures.")
                          .arg(dimensionCount())
                          .arg(FFields));
    int ids[MaxDimensions];
    for (int d = 0; d < dimensionCount(); ++d)
        ids[d] = member(d, dimensions[d]);
    // The key is the raw bytes of the member ids, so an equal combination finds the same group.
    const QByteArray key(reinterpret_cast<const char *>(ids),
                         qsizetype(sizeof(int)) * dimensionCount());
    int group;
    auto found = FGroupIndex.constFind(key);
    if (found != FGroupIndex.constEnd()) {
        group = *found;
    } else {
        group = int(FGroupCount++);
        FGroupIndex.insert(key, group);
        FGroupMembers.insert(FGroupMembers.end(), ids, ids + dimensionCount());
        // A new group's totals start at zero, one per summary, right after the previous group's.
        FGroupValues.resize(FGroupValues.size() + FSummaries.size(), 0);
    }
    qint64 *values = FGroupValues.data() + size_t(group) * FSummaries.size();
    for (size_t s = 0; s < FSummaries.size(); ++s) {
        const Summary &summary = FSummaries[s];
        if (summary.kind == SummaryKind::Average)
            continue;
        // A summary with no field, which only CountAll can have, adds 1 for each row.
        if (summary.field < 0) {
            values[s] = checkedAdd(values[s], 1, summary.name);
            continue;
        }
        const QVariant &m = measures[summary.field];
        // A null measure adds nothing.
        if (m.isNull())
            continue;
        // Sums are held as Currency ten-thousandths, so money totals add exactly: a measure of
        // 12.5 adds 125000. Count adds the measure as a whole number.
        const qint64 add = summary.kind == SummaryKind::Sum
                               ? Currency::fromDouble(m.toDouble()).raw()
                               : m.toLongLong();
        values[s] = checkedAdd(values[s], add, summary.name);
    }
    FDirty = true;
}

void PivotCube::arrange(const std::vector<int> &rows, const std::vector<int> &columns)
{
    std::vector<bool> used(FDimensions.size(), false);
    // A dimension placed on neither axis is summed across, since its groups fall into the same
    // nodes.
    for (const std::vector<int> *axis : {&rows, &columns})
        for (int d : *axis) {
            if (d < 0 || d >= dimensionCount() || used[size_t(d)])
                throw Failure(QStringLiteral("Each dimension lies on one axis at most."));
            used[size_t(d)] = true;
        }
    for (int a = 0; a < 2; ++a) {
        const std::vector<int> &wanted = a == 0 ? rows : columns;
        // Collapse paths are member ids of this axis's dimensions, so they are kept only while the
        // axis's dimension list stays the same.
        if (FAxes[a].dimensions != wanted) {
            FAxes[a].dimensions = wanted;
            FAxes[a].collapsed.clear();
        }
    }
    FDirty = true;
}

void PivotCube::setDescending(int dimension, bool descending)
{
    Dimension &d = FDimensions[size_t(dimension)];
    if (d.descending == descending)
        return;
    d.descending = descending;
    d.ranked = false;
    FDirty = true;
}

// Ranks members: null first, then text compared case-insensitively, with case-sensitive order
// breaking ties; descending reverses the whole order, null included. rank[id] is the member's
// place in that order.
void PivotCube::rank(Dimension &d) const
{
    std::vector<int> order(d.members.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = int(i);
    auto before = [&d](int a, int b) {
        if (a == d.nullMember || b == d.nullMember)
            return a == d.nullMember && b != d.nullMember;
        const QString &x = d.members[size_t(a)];
        const QString &y = d.members[size_t(b)];
        const int c = QString::compare(x, y, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : QString::compare(x, y, Qt::CaseSensitive) < 0;
    };
    std::sort(order.begin(), order.end(), before);
    if (d.descending)
        std::reverse(order.begin(), order.end());
    d.rank.assign(order.size(), 0);
    for (size_t i = 0; i < order.size(); ++i)
        d.rank[size_t(order[i])] = int(i);
    d.ranked = true;
}

void PivotCube::buildAxis(AxisState &axis, std::vector<int> &leafOfGroup) const
{
    axis.nodes.clear();
    // Node 0 is the root: no parent, level -1, no member. It carries the grand total.
    axis.nodes.push_back({-1, -1, -1, {}});
    const size_t levels = axis.dimensions.size();
    std::unordered_map<std::uint64_t, int> children;
    children.reserve(FGroupCount * std::min<size_t>(levels, 2) + 1);
    leafOfGroup.assign(FGroupCount, 0);
    const size_t width = FDimensions.size();
    for (size_t g = 0; g < FGroupCount; ++g) {
        const int *ids = FGroupMembers.data() + g * width;
        int node = 0;
        for (size_t level = 0; level < levels; ++level) {
            const int m = ids[axis.dimensions[level]];
            // Child lookup key: the parent node id in the high 32 bits, the member id in the low
            // 32.
            const std::uint64_t key = (std::uint64_t(std::uint32_t(node)) << 32) | std::uint32_t(m);
            auto [it, added] = children.try_emplace(key, int(axis.nodes.size()));
            if (added) {
                axis.nodes[size_t(node)].children.push_back(it->second);
                // A node's level is its index in axis.dimensions, and its member belongs to that
                // dimension.
                axis.nodes.push_back({node, int(level), m, {}});
            }
            node = it->second;
        }
        // The deepest node the group reaches; the root when the axis has no dimensions.
        leafOfGroup[g] = node;
    }
    for (Node &n : axis.nodes) {
        if (n.children.size() < 2)
            continue;
        // Children of a node at level n hold members of the dimension at level n + 1; last-level
        // nodes have no children, so this index stays in range.
        const Dimension &d = FDimensions[size_t(axis.dimensions[size_t(n.level + 1)])];
        std::sort(n.children.begin(), n.children.end(), [&](int a, int b) {
            return d.rank[size_t(axis.nodes[size_t(a)].member)] <
                   d.rank[size_t(axis.nodes[size_t(b)].member)];
        });
    }
    refreshEntries(axis);
}

void PivotCube::refreshEntries(AxisState &axis) const
{
    axis.entries.clear();
    // Nothing to show over no rows: not even a grand total.
    if (FGroupCount > 0)
        addEntries(axis, 0);
}

// Lays out the axis depth first, each node's children before the subtotal that closes them. With
// Region then Product on rows: North/A, North/B, North subtotal, South/A, South subtotal, grand
// total. A leaf gives a Member entry, and a collapsed node gives one Member entry in place of its
// children and subtotal.
void PivotCube::addEntries(AxisState &axis, int node) const
{
    const Node &n = axis.nodes[size_t(node)];
    const int last = int(axis.dimensions.size()) - 1;
    // With no dimensions on the axis the root is the last level, giving a single GrandTotal entry.
    if (n.level == last) {
        axis.entries.push_back(
            {n.level < 0 ? EntryKind::GrandTotal : EntryKind::Member, node, n.level});
        return;
    }
    if (n.level >= 0 && axis.collapsed.count(pathOf(axis, node))) {
        axis.entries.push_back({EntryKind::Member, node, n.level});
        return;
    }
    for (int child : n.children)
        addEntries(axis, child);
    axis.entries.push_back(
        {n.level < 0 ? EntryKind::GrandTotal : EntryKind::Subtotal, node, n.level});
}

// Member ids from level 0 down to the node, root excluded. Node numbers can change with every
// rebuild, but this path does not, so collapse state is stored as paths.
std::vector<int> PivotCube::pathOf(const AxisState &axis, int node) const
{
    std::vector<int> path;
    for (int n = node; n > 0; n = axis.nodes[size_t(n)].parent)
        path.push_back(axis.nodes[size_t(n)].member);
    std::reverse(path.begin(), path.end());
    return path;
}

void PivotCube::rebuild() const
{
    for (const Dimension &d : FDimensions)
        if (!d.ranked)
            rank(const_cast<Dimension &>(d));
    std::vector<int> rowLeaf, columnLeaf;
    buildAxis(FAxes[0], rowLeaf);
    buildAxis(FAxes[1], columnLeaf);

    const size_t width = FSummaries.size();
    const size_t depth = (FAxes[0].dimensions.size() + 1) * (FAxes[1].dimensions.size() + 1);
    // Each group reaches (row levels + 1) times (column levels + 1) cells, its leaf and every
    // ancestor up to the root on both axes: with two row dimensions and one column dimension that
    // is 6. The expected size is capped at 4 per group plus 64, and the table grows past that when
    // needed.
    FCells.reset(std::min<size_t>(FGroupCount * depth, 4 * FGroupCount + 64), int(width));
    for (size_t g = 0; g < FGroupCount; ++g) {
        const qint64 *values = FGroupValues.data() + g * width;
        // The root's parent is -1, which ends each walk once the root has been added.
        for (int r = rowLeaf[g]; r >= 0; r = FAxes[0].nodes[size_t(r)].parent)
            for (int c = columnLeaf[g]; c >= 0; c = FAxes[1].nodes[size_t(c)].parent) {
                qint64 *cell = FCells.at(cellKey(r, c));
                for (size_t s = 0; s < width; ++s)
                    cell[s] = checkedAdd(cell[s], values[s], FSummaries[s].name);
            }
    }
    FDirty = false;
}

void PivotCube::setCollapsed(Axis axis, int node, bool collapsed)
{
    // Rebuilding first makes the node number refer to the current tree.
    entries(axis);
    AxisState &a = FAxes[int(axis)];
    // The root and last-level nodes cannot collapse; such calls do nothing.
    if (node <= 0 || node >= int(a.nodes.size()) ||
        a.nodes[size_t(node)].level >= int(a.dimensions.size()) - 1)
        return;
    const std::vector<int> path = pathOf(a, node);
    if (collapsed)
        a.collapsed.insert(path);
    else
        a.collapsed.erase(path);
    refreshEntries(a);
}

bool PivotCube::isCollapsed(Axis axis, int node) const
{
    entries(axis);
    const AxisState &a = FAxes[int(axis)];
    return node > 0 && node < int(a.nodes.size()) && a.collapsed.count(pathOf(a, node)) > 0;
}

void PivotCube::setLevelCollapsed(Axis axis, int level, bool collapsed)
{
    entries(axis);
    AxisState &a = FAxes[int(axis)];
    // The last level has nothing below it to hide, so only the levels above it qualify.
    if (level < 0 || level >= int(a.dimensions.size()) - 1)
        return;
    for (size_t n = 1; n < a.nodes.size(); ++n)
        if (a.nodes[n].level == level) {
            if (collapsed)
                a.collapsed.insert(pathOf(a, int(n)));
            else
                a.collapsed.erase(pathOf(a, int(n)));
        }
    refreshEntries(a);
}

const std::vector<PivotCube::Entry> &PivotCube::entries(Axis axis) const
{
    if (FDirty)
        rebuild();
    return FAxes[int(axis)].entries;
}

int PivotCube::nodeLevel(Axis axis, int node) const
{
    entries(axis);
    return FAxes[int(axis)].nodes[size_t(node)].level;
}

// Walks up from node to its ancestor at level; -1 when the node lies above that level. Level -1
// gives the root, node 0.
int PivotCube::ancestor(Axis axis, int node, int level) const
{
    entries(axis);
    const AxisState &a = FAxes[int(axis)];
    int n = node;
    while (n > 0 && a.nodes[size_t(n)].level > level)
        n = a.nodes[size_t(n)].parent;
    return n >= 0 && a.nodes[size_t(n)].level == level ? n : -1;
}

bool PivotCube::memberIsNull(Axis axis, int node, int level) const
{
    const int n = ancestor(axis, node, level);
    // The root, or a node above the asked level, has no member: not null, and the text is empty.
    if (n <= 0)
        return false;
    const AxisState &a = FAxes[int(axis)];
    return a.nodes[size_t(n)].member == FDimensions[size_t(a.dimensions[size_t(level)])].nullMember;
}

QString PivotCube::memberText(Axis axis, int node, int level) const
{
    const int n = ancestor(axis, node, level);
    if (n <= 0)
        return {};
    const AxisState &a = FAxes[int(axis)];
    const Dimension &d = FDimensions[size_t(a.dimensions[size_t(level)])];
    const int m = a.nodes[size_t(n)].member;
    return m == d.nullMember ? nullText() : d.members[size_t(m)];
}

std::optional<double> PivotCube::value(int rowNode, int columnNode, int summary) const
{
    if (FDirty)
        rebuild();
    const qint64 *cell = FCells.find(cellKey(rowNode, columnNode));
    // No cell means no group falls under this pair of row and column nodes.
    if (!cell)
        return std::nullopt;
    const Summary &s = FSummaries[size_t(summary)];
    switch (s.kind) {
    case SummaryKind::Sum:
        return Currency::fromRaw(cell[summary]).toDouble();
    case SummaryKind::Count:
    case SummaryKind::CountAll:
        return double(cell[summary]);
    case SummaryKind::Average:
        // Example: a Sum cell of raw 250000 (25.0000) over a count of 4 gives 6.25; a zero count
        // gives no value.
        if (cell[s.countSummary] == 0)
            return std::nullopt;
        return Currency::fromRaw(cell[s.field]).toDouble() / double(cell[s.countSummary]);
    }
    return std::nullopt;
}

size_t PivotCube::memoryBytes() const
{
    // An estimate built from capacities plus fixed allowances per string and per hash entry, not
    // an exact count.
    size_t bytes = sizeof(*this);
    for (const Dimension &d : FDimensions) {
        bytes += d.members.capacity() * sizeof(QString) + d.rank.capacity() * sizeof(int);
        for (const QString &m : d.members)
            bytes += size_t(m.capacity()) * sizeof(QChar) + 16;
        // A hash node holds the key, the value and a little bookkeeping.
        bytes += size_t(d.index.capacity()) * (sizeof(QString) + sizeof(int) + 8);
    }
    bytes += FGroupMembers.capacity() * sizeof(int) + FGroupValues.capacity() * sizeof(qint64);
    bytes += size_t(FGroupIndex.capacity()) * (sizeof(QByteArray) + sizeof(int) + 8) +
             FGroupCount * (16 + size_t(dimensionCount()) * sizeof(int));
    for (const AxisState &a : FAxes) {
        bytes += a.nodes.capacity() * sizeof(Node) + a.entries.capacity() * sizeof(Entry);
        for (const Node &n : a.nodes)
            bytes += n.children.capacity() * sizeof(int);
    }
    return bytes + FCells.bytes();
}

// Capacity is the smallest power of two, at least 64, that holds twice the expected keys: expected
// 100 gives 256. A width of at least 1 keeps slots apart when there are no summaries.
void PivotCube::CellTable::reset(size_t expected, int width)
{
    size_t capacity = 64;
    while (capacity < expected * 2)
        capacity *= 2;
    FKeys.assign(capacity, kEmpty);
    FSlots.assign(capacity, -1);
    FValues.clear();
    FValues.reserve(expected * size_t(width));
    FUsed = 0;
    FWidth = std::max(width, 1);
}

// Open addressing with linear probing. The table is kept at most half full, so a free key always
// ends a probe. A new key appends a zeroed block of FWidth values, which may move FValues, so a
// returned pointer holds only until the next call.
qint64 *PivotCube::CellTable::at(std::uint64_t key)
{
    if ((FUsed + 1) * 2 > FKeys.size())
        grow();
    const size_t mask = FKeys.size() - 1;
    // Multiplies the key, drops its 17 low bits and masks to the table size to pick the first slot
    // to probe.
    size_t i = size_t((key * 0x9E3779B97F4A7C15ull) >> 17) & mask;
    while (FKeys[i] != kEmpty) {
        if (FKeys[i] == key)
            return FValues.data() + size_t(FSlots[i]) * size_t(FWidth);
        i = (i + 1) & mask;
    }
    FKeys[i] = key;
    FSlots[i] = int(FUsed++);
    FValues.resize(FValues.size() + size_t(FWidth), 0);
    return FValues.data() + size_t(FSlots[i]) * size_t(FWidth);
}

const qint64 *PivotCube::CellTable::find(std::uint64_t key) const
{
    // Before the first reset the table has no slots.
    if (FKeys.empty())
        return nullptr;
    const size_t mask = FKeys.size() - 1;
    size_t i = size_t((key * 0x9E3779B97F4A7C15ull) >> 17) & mask;
    while (FKeys[i] != kEmpty) {
        if (FKeys[i] == key)
            return FValues.data() + size_t(FSlots[i]) * size_t(FWidth);
        i = (i + 1) & mask;
    }
    return nullptr;
}

// Doubles the key table and re-probes every key; the values stay where they are, since slots index
// into FValues.
void PivotCube::CellTable::grow()
{
    std::vector<std::uint64_t> keys(FKeys.size() * 2, kEmpty);
    std::vector<int> places(keys.size(), -1);
    const size_t mask = keys.size() - 1;
    for (size_t j = 0; j < FKeys.size(); ++j) {
        if (FKeys[j] == kEmpty)
            continue;
        size_t i = size_t((FKeys[j] * 0x9E3779B97F4A7C15ull) >> 17) & mask;
        while (keys[i] != kEmpty)
            i = (i + 1) & mask;
        keys[i] = FKeys[j];
        places[i] = FSlots[j];
    }
    FKeys.swap(keys);
    FSlots.swap(places);
}

size_t PivotCube::CellTable::bytes() const
{
    return FKeys.capacity() * sizeof(std::uint64_t) + FSlots.capacity() * sizeof(int) +
           FValues.capacity() * sizeof(qint64);
}

} // namespace kit
