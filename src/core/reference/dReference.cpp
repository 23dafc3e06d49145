#include "dReference.h"

#include "base/Seam.h"
#include "data/cData.h"
#include "fb/FbError.h"
#include "fb/Statement.h"

#include <QCollator>
#include <QRegularExpression>
#include <algorithm>
#include <limits>
#include <numeric>

namespace {

const QString &firstText(const TPListItem &item)
{
    static const QString none;
    return item.Texts.isEmpty() ? none : item.Texts.constFirst();
}

// A text and the row it came from, sorted in the C locale: by UTF-16 units, the
// shorter of two texts first where one begins the other, equal texts by row.
struct UnitEntry {
    QStringView text;
    size_t row;
};

// The unit at depth, or -1 after the end (before every unit).
int unitAt(const UnitEntry &e, qsizetype depth)
{
    return depth < e.text.size() ? int(e.text[depth].unicode()) : -1;
}

bool unitsBefore(const UnitEntry &a, const UnitEntry &b, qsizetype depth)
{
    const int order = a.text.mid(depth).compare(b.text.mid(depth));
    return order != 0 ? order < 0 : a.row < b.row;
}

// Sorts e[lo, hi), whose texts agree in their first depth units, one unit at a
// time (a three-way quicksort on the unit at depth). Names that share long
// beginnings, as many suppliers' names do ("Northern Office Supplies ..."), are
// not compared from their first letter again at every step, as a comparing sort
// does.
void sortByUnits(std::vector<UnitEntry> &e, size_t lo, size_t hi, qsizetype depth)
{
    while (hi - lo > 1) {
        if (hi - lo <= 12) {
            std::sort(e.begin() + qsizetype(lo), e.begin() + qsizetype(hi),
                      [depth](const UnitEntry &a, const UnitEntry &b) {
                          return unitsBefore(a, b, depth);
                      });
            return;
        }
        const int first = unitAt(e[lo], depth);
        const int middle = unitAt(e[lo + (hi - lo) / 2], depth);
        const int last = unitAt(e[hi - 1], depth);
        const int pivot =
            std::max(std::min(first, middle), std::min(std::max(first, middle), last));
        size_t less = lo, at = lo, greater = hi;
        while (at < greater) {
            const int unit = unitAt(e[at], depth);
            if (unit < pivot)
                std::swap(e[less++], e[at++]);
            else if (unit > pivot)
                std::swap(e[at], e[--greater]);
            else
                ++at;
        }
        sortByUnits(e, lo, less, depth);
        sortByUnits(e, greater, hi, depth);
        if (pivot < 0) {
            // Texts that ended here are equal: they keep the order they came in.
            std::sort(e.begin() + qsizetype(less), e.begin() + qsizetype(greater),
                      [](const UnitEntry &a, const UnitEntry &b) { return a.row < b.row; });
            return;
        }
        lo = less;
        hi = greater;
        ++depth;
    }
}

// The positions of the rows in the order QString::localeAwareCompare gives to
// their first texts (textOf(i) is row i's). Compared pair by pair, 50,000 names
// ask the collator some 800,000 times; a sort key made once per name compares as
// plain bytes. The C locale orders the UTF-16 units themselves, which needs no
// key. Equal texts keep the order they came in.
template <typename TextOf> std::vector<size_t> sortedOrder(size_t count, const TextOf &textOf)
{
    std::vector<size_t> order(count);
    std::iota(order.begin(), order.end(), size_t(0));
    const QCollator collator; // the collator localeAwareCompare uses
    if (collator.locale().language() == QLocale::C) {
        // Each text beside its row, so that sorting reaches into no row.
        std::vector<UnitEntry> entries;
        entries.reserve(count);
        for (size_t i = 0; i < count; ++i)
            entries.push_back({textOf(i), i});
        sortByUnits(entries, 0, count, 0);
        for (size_t i = 0; i < count; ++i)
            order[i] = entries[i].row;
    } else {
        std::vector<QCollatorSortKey> keys;
        keys.reserve(count);
        for (size_t i = 0; i < count; ++i)
            keys.push_back(collator.sortKey(textOf(i).toString()));
        std::stable_sort(order.begin(), order.end(),
                         [&keys](size_t a, size_t b) { return keys[a].compare(keys[b]) < 0; });
    }
    return order;
}

template <typename T> void reorder(std::vector<T> &rows, const std::vector<size_t> &order)
{
    std::vector<T> sorted;
    sorted.reserve(rows.size());
    for (size_t i : order)
        sorted.push_back(std::move(rows[i]));
    rows = std::move(sorted);
}

// The key of a list entry as the list box keeps it: a whole number as it is, any
// other key column read from its text (0 when it is no number).
int entryKey(const fb::RawValue &key)
{
    if (!key.null && key.column->isWholeNumber()) {
        const qint64 value = key.toInt64();
        return value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max()
                   ? int(value)
                   : 0;
    }
    return QStringView(FieldText(key)).trimmed().toInt();
}

} // namespace

TDmReference::TDmReference(QObject *owner, const QString &listSql, bool sortList)
    : TDmBase(owner), FListSql(listSql), FSortList(sortList)
{}

void TDmReference::SetObject(TCBOBase *object, const QString &noun,
                             std::function<void(qint64)> load)
{
    FObject = object;
    FNoun = noun;
    FLoad = std::move(load);
}

TPList TDmReference::ListRows()
{
    TPList list;
    DM->FillList(FListSql, list, TMain, {}, {});
    if (FSortList)
        reorder(list, sortedOrder(list.size(),
                                  [&list](size_t i) { return QStringView(firstText(list[i])); }));
    return list;
}

std::vector<TLItemID> TDmReference::ListEntries()
{
    // Read straight into entries: no key text or list of texts per row is made
    // only to be joined and parsed again by the list box.
    std::vector<TLItemID> entries;
    std::vector<qsizetype> firstLengths; // where the first text ends in a joined one
    DM->ForEachListRow(FListSql, TMain, [&](fb::Statement &row) {
        const int columns = int(row.outputLayout().columns.size());
        TLItemID entry{entryKey(row.column(0)), QString()};
        if (columns == 2) {
            entry.Text = FieldText(row.column(1));
        } else if (columns > 2) {
            QStringList texts;
            texts.reserve(columns - 1);
            for (int i = 1; i < columns; ++i)
                texts << FieldText(row.column(i));
            firstLengths.push_back(texts.constFirst().size());
            entry.Text = texts.join(u';');
        }
        entries.push_back(std::move(entry));
    });
    if (FSortList)
        reorder(entries, sortedOrder(entries.size(), [&](size_t i) {
                    const QStringView text(entries[i].Text);
                    return i < firstLengths.size() ? text.left(firstLengths[i]) : text;
                }));
    return entries;
}

void TDmReference::LoadRow(qint64 id)
{
    FLoad(id);
}

void TDmReference::NewRow()
{
    FObject->New();
}

void TDmReference::SetUniqueColumn(const QString &field, const QString &constraint,
                                   const QString &message)
{
    FUniqueField = field;
    FUniqueConstraint = constraint;
    FDuplicateMessage = message;
}

void TDmReference::SaveRow()
{
    try {
        if (FObject->IsEditing())
            FObject->Save();
        DM->CommitWork(TMain);
    } catch (const fb::FbError &e) {
        // The database keeps the column unique (also against a row another workstation
        // saved a moment ago); the user is told which value, not the server's words.
        if (FUniqueConstraint.isEmpty() || !e.isUniqueViolation(FUniqueConstraint))
            throw;
        throw EDuplicate(
            FDuplicateMessage.arg(FObject->Data()->FieldByName(FUniqueField).AsString()));
    }
}

void TDmReference::CancelRow()
{
    DM->RollbackWork(TMain);
}

bool TDmReference::DeleteRow()
{
    try {
        FObject->Delete();
        return true;
    } catch (const fb::ConnectionLost &) {
        // Not a refusal of the database: the application says what happened.
        throw;
    } catch (const Failure &refusal) {
        QString text = QStringLiteral("Cannot delete this record due to integrity contraints.");
        const QString table = ReferringTable(refusal);
        if (!table.isEmpty())
            text += QStringLiteral("\n%1 still refer to this %2.").arg(table, FNoun);
        kit::showError(text);
        return false;
    }
}

QString TDmReference::ReferringTable(const Failure &refusal)
{
    // The server names the reference it enforced; the reference belongs to the table
    // whose rows still point at this one.
    static const QRegularExpression constraintName(
        QStringLiteral("FOREIGN KEY constraint \"([^\"]+)\""),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = constraintName.match(refusal.message());
    if (!match.hasMatch())
        return QString();
    QVariant table;
    try {
        table = FObject->SelectValue(
            QStringLiteral("select trim(rdb$relation_name) from rdb$relation_constraints "
                           "where rdb$constraint_name = :1"),
            {match.captured(1)}, {"s"});
    } catch (const Failure &) {
        return QString(); // the refusal itself is still told
    }
    if (table.typeId() != QMetaType::QString)
        return QString();
    // ORDER_LINES reads "Order lines".
    QString words = table.toString().toLower().replace(u'_', u' ');
    if (!words.isEmpty())
        words[0] = words[0].toUpper();
    return words;
}
