/*
 * A child form for tests over a TData bound to the data module's main transaction, using the
 * catalogue's standard select, insert and update texts. Add appends a row and cancel rolls back
 * and reopens; save posts a pending edit and commits. showEvent notes, on the first show only,
 * which commands were visible.
 */
#include "TestScreen.h"

#include "data/dBase.h"
#include "data/data.h"

#include <QAction>
#include <QShowEvent>

TFmTest::TFmTest(QWidget *owner, const QString &formName)
    : TFmBaseChild(owner, std::make_unique<TDmBase>(), formName)
{
    data = new TData(&DM->DB, &DataModule()->TMain, DataModule());
    // The standard catalogue's texts 0, 2 and 4 are the select, insert and update statements.
    data->SetSelectSQL(TCatalogue::Standard().Text(0));
    data->SetInsertSQL(TCatalogue::Standard().Text(2));
    data->SetUpdateSQL(TCatalogue::Standard().Text(4));
    data->KeyField = QStringLiteral("v_id");
    data->FieldPrefix = QStringLiteral("v");
    data->Open();
    lds->SetDataSet(data);
}

void TFmTest::bAddClick()
{
    TFmBaseChild::bAddClick();
    data->Append();
}

void TFmTest::bCancelClick()
{
    TFmBaseChild::bCancelClick();
    DM->RollbackWork(DataModule()->TMain);
    // Reopening after the rollback reads the rows again as the database now holds them.
    data->Open();
}

bool TFmTest::SaveChanges()
{
    // Post is only called while a row is being edited or inserted.
    if (data->GetState() != TData::State::Browse)
        data->Post();
    DM->CommitWork(DataModule()->TMain);
    return true;
}

void TFmTest::showEvent(QShowEvent *event)
{
    // Only while the sentinel is still there: the letters are taken on the first show. With Add
    // and Save visible and the others hidden, the result is "AS", each command's text with its &
    // removed and cut to its first character.
    if (shownWithCommands == QLatin1String("<not shown>")) {
        shownWithCommands.clear();
        for (QAction *a : {baAdd, baDelete, baSave, baCancel})
            if (a->isVisible())
                shownWithCommands += QString(a->text()).remove(u'&').front();
    }
    TFmBaseChild::showEvent(event);
}
