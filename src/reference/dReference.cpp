/*
 * Generic data module for reference screens. A list query fills the picker, optionally sorted by
 * first text under the locale, and a bound object plus a load callback handle the current row.
 * Saving commits and cancelling rolls back TMain. A delete the database refuses is reported,
 * naming the referring table when the server's message names a foreign key.
 */
#include "dReference.h"

#include "fb/Errors.h"
#include "kit/seam.h"

#include <QRegularExpression>
#include <algorithm>

TDmReference::TDmReference(QObject *owner, const QString &listSql, bool sortList)
    : TDmBase(owner), FListSql(listSql), FSortList(sortList)
{}

// SetObject must run before LoadRow, NewRow, SaveRow or DeleteRow, which use FObject and FLoad
// unchecked.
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
    // A stable sort keeps query order among equal names.
    if (FSortList)
        std::stable_sort(list.begin(), list.end(), [](const TPListItem &a, const TPListItem &b) {
            return QString::localeAwareCompare(a.Texts.value(0), b.Texts.value(0)) < 0;
        });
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

void TDmReference::SaveRow()
{
    // The commit runs even when nothing is being edited, so the transaction always ends here.
    if (FObject->IsEditing())
        FObject->Save();
    DM->CommitWork(TMain);
}

void TDmReference::CancelRow()
{
    DM->RollbackWork(TMain);
}

bool TDmReference::DeleteRow()
{
    // A lost connection propagates; any other Failure is shown as a message and gives false, so
    // the caller keeps the row.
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
    // The captured constraint name is looked up in rdb$relation_constraints to find its table;
    // without a match, or when the lookup fails, only the general message is shown.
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
    // Any non-string result gives an empty name.
    if (table.typeId() != QMetaType::QString)
        return QString();
    // ORDER_LINES reads "Order lines".
    QString words = table.toString().toLower().replace(u'_', u' ');
    if (!words.isEmpty())
        words[0] = words[0].toUpper();
    return words;
}
