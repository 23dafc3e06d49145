#include "dReference.h"

#include "fb/Failure.h"
#include "kit/seam.h"

#include <algorithm>

TDmReference::TDmReference(QObject *owner, const QString &listSql, bool sortList)
    : TDmBase(owner), FListSql(listSql), FSortList(sortList)
{
}

void TDmReference::SetObject(TCBOBase *object, std::function<void(qint64)> load)
{
    FObject = object;
    FLoad = std::move(load);
}

TPList TDmReference::ListRows()
{
    TPList list;
    DM->FillList(FListSql, list, TMain, {}, {});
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
    try {
        FObject->Delete();
        return true;
    } catch (const Failure &) {
        kit::showError(QStringLiteral("Cannot delete this record due to integrity contraints."));
        return false;
    }
}
