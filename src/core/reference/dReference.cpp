#include "dReference.h"

#include "base/Seam.h"
#include "fb/FbError.h"

#include <QCollator>
#include <QRegularExpression>
#include <algorithm>
#include <numeric>

namespace {

const QString &firstText(const TPListItem &item)
{
    static const QString none;
    return item.Texts.isEmpty() ? none : item.Texts.constFirst();
}

// The order QString::localeAwareCompare gives, by the first text of each row.
// Compared pair by pair, 50,000 names ask the collator some 800,000 times; a
// sort key made once per name compares as plain bytes. The C locale compares
// the characters themselves, which needs no key. Positions are sorted, and the
// rows moved once.
void sortByFirstText(TPList &list)
{
    std::vector<size_t> order(list.size());
    std::iota(order.begin(), order.end(), size_t(0));
    const QCollator collator; // the collator localeAwareCompare uses
    if (collator.locale().language() == QLocale::C) {
        // Each text beside its row, so that comparing two reaches into no row.
        struct Entry {
            QStringView text;
            size_t row;
        };
        std::vector<Entry> entries;
        entries.reserve(list.size());
        for (size_t i = 0; i < list.size(); ++i)
            entries.push_back({firstText(list[i]), i});
        std::stable_sort(entries.begin(), entries.end(),
                         [](const Entry &a, const Entry &b) { return a.text.compare(b.text) < 0; });
        for (size_t i = 0; i < entries.size(); ++i)
            order[i] = entries[i].row;
    } else {
        std::vector<QCollatorSortKey> keys;
        keys.reserve(list.size());
        for (const TPListItem &item : list)
            keys.push_back(collator.sortKey(firstText(item)));
        std::stable_sort(order.begin(), order.end(),
                         [&keys](size_t a, size_t b) { return keys[a].compare(keys[b]) < 0; });
    }
    TPList sorted;
    sorted.reserve(list.size());
    for (size_t i : order)
        sorted.push_back(std::move(list[i]));
    list = std::move(sorted);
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
        sortByFirstText(list);
    return list;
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
