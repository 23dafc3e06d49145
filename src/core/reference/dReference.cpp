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

// The first four UTF-16 units of a text as one number whose order is theirs: two
// names that differ early (most of them) are told apart by one comparison of
// integers, without reaching into either text.
quint64 leadingUnits(QStringView text)
{
    quint64 key = 0;
    for (qsizetype i = 0; i < 4; ++i)
        key = (key << 16) | (i < text.size() ? text[i].unicode() : 0u);
    return key;
}

// The positions of the rows in the order QString::localeAwareCompare gives to
// their first texts (textOf(i) is row i's). Compared pair by pair, 50,000 names
// ask the collator some 800,000 times; a sort key made once per name compares as
// plain bytes. The C locale compares the UTF-16 units themselves, which needs no
// key beyond their first few. Equal texts keep the order they came in.
template <typename TextOf> std::vector<size_t> sortedOrder(size_t count, const TextOf &textOf)
{
    std::vector<size_t> order(count);
    std::iota(order.begin(), order.end(), size_t(0));
    const QCollator collator; // the collator localeAwareCompare uses
    if (collator.locale().language() == QLocale::C) {
        // Each text beside its row, so that comparing two reaches into no row.
        struct Entry {
            quint64 lead;
            QStringView text;
            size_t row;
        };
        std::vector<Entry> entries;
        entries.reserve(count);
        for (size_t i = 0; i < count; ++i) {
            const QStringView text = textOf(i);
            entries.push_back({leadingUnits(text), text, i});
        }
        std::stable_sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) {
            if (a.lead != b.lead)
                return a.lead < b.lead;
            return a.text.compare(b.text) < 0;
        });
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
