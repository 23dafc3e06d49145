/*
 * Base of the business objects: owns a TData dataset bound to the context's database and
 * transaction. UseFamily fills that dataset's key, prefix, noun, name field and five statements
 * from the catalogue. Load opens it with a select, and Set switches it into editing on demand, so
 * Save only has to post. ExecSQL, OpenQuery and FindValue run one-off statements in the same
 * transaction, so they see the object's uncommitted changes.
 */
#include "cBOBase.h"

#include "base/Failure.h"
#include "fb/Transaction.h"

TCBOBase::TCBOBase(QObject *owner, const TBOContext &context)
    : FOwner(owner), FContext(context), FData(std::make_unique<TData>())
{
    FData->SetTransaction(context.Transaction);
    FData->SetDatabase(context.Database);
}

TCBOBase::~TCBOBase() = default;

// Copies the stored context but takes the database and transaction from Database() and
// Transaction() instead of the stored copy.
TBOContext TCBOBase::Context() const
{
    TBOContext context = FContext;
    context.Database = Database();
    context.Transaction = Transaction();
    return context;
}

// With a snapshot in the context, this returns a copy of its cached settings. Without one, every
// call reads the whole setup table again.
TSettings TCBOBase::Settings()
{
    if (FContext.Settings)
        return FContext.Settings->Current();
    Transaction()->ensureStarted();
    return TSettings::Read(*Database(), *Transaction());
}

void TCBOBase::SetStatements(const QString &select, const QString &insert, const QString &update,
                             const QString &refresh, const QString &del)
{
    FData->SetSelectSQL(select);
    FData->SetInsertSQL(insert);
    FData->SetUpdateSQL(update);
    FData->SetRefreshSQL(refresh);
    FData->SetDeleteSQL(del);
}

void TCBOBase::UseFamily(Catalogue::Family family)
{
    using namespace Catalogue;
    const TableDef &t = table(family);
    FData->KeyField = QString::fromLatin1(t.key);
    FData->FieldPrefix = QString::fromLatin1(t.prefix);
    FData->RecordKind = QString::fromLatin1(t.noun);
    FData->NameField = QString::fromLatin1(t.nameField);
    FData->UserId = FContext.UserId;
    // The context must carry a catalogue here; it is dereferenced unchecked.
    const TCatalogue &statements = *FContext.Statements;
    // Catalogue::Delete is spelled out because an unqualified Delete inside a member function
    // finds TCBOBase::Delete before the using-directive's name.
    SetStatements(statements.Text(family, Select), statements.Text(family, Insert),
                  statements.Text(family, Update), statements.Text(family, Refresh),
                  statements.Text(family, Catalogue::Delete));
}

void TCBOBase::Load(const QString &select, const QVariantList &values, const QStringList &codes)
{
    FData->SetSelectSQL(select);
    FData->SetParams(values, codes);
    FData->Open();
}

// Opening an inactive dataset is a side effect that Get depends on, so that FieldByName always has
// a dataset to read.
bool TCBOBase::IsEditing()
{
    if (!FData->Active())
        FData->Open();
    const TData::State state = FData->GetState();
    return state == TData::State::Edit || state == TData::State::Insert;
}

void TCBOBase::Edit()
{
    FData->Edit();
}

void TCBOBase::Delete()
{
    FData->Delete();
}

// Append needs an open dataset, so a new object with nothing loaded is opened first.
void TCBOBase::New()
{
    if (!FData->Active())
        FData->Open();
    FData->Append();
}

// Outside Edit or Insert this does nothing, so calling Save with no pending change is harmless.
void TCBOBase::Save()
{
    const TData::State state = FData->GetState();
    if (state == TData::State::Edit || state == TData::State::Insert)
        FData->Post();
}

void TCBOBase::ExecSQL(const QString &sql, const QVariantList &values, const QStringList &codes)
{
    TSimpleData query(Database(), Transaction());
    query.SetSQL(sql);
    query.SetParams(values, codes);
    query.Execute();
    query.Close();
}

std::unique_ptr<TSimpleData> TCBOBase::OpenQuery(const QString &sql, const QVariantList &values,
                                                 const QStringList &codes)
{
    auto query = std::make_unique<TSimpleData>(Database(), Transaction());
    query->Prepare(sql, values, codes);
    return query;
}

// Takes ownership; the query is destroyed when this call returns.
void TCBOBase::CloseQuery(std::unique_ptr<TSimpleData> query)
{
    if (query)
        query->Close();
}

// Empty when the select returns no row or when the first column of the first row is NULL.
std::optional<QVariant> TCBOBase::FindValue(const QString &sql, const QVariantList &values,
                                            const QStringList &codes)
{
    std::unique_ptr<TSimpleData> query = OpenQuery(sql, values, codes);
    query->Execute();
    std::optional<QVariant> result;
    if (query->RecordCount() > 0) {
        const TFieldValue first = query->Field(0);
        if (!first.IsNull())
            result = first.Value();
    }
    CloseQuery(std::move(query));
    return result;
}

QVariant TCBOBase::SelectValue(const QString &sql, const QVariantList &values,
                               const QStringList &codes)
{
    // No row and NULL both become -1, so a stored -1 cannot be told apart from nothing found.
    return FindValue(sql, values, codes).value_or(QVariant(-1));
}

QVariant TCBOBase::SelectValue(const QString &sql)
{
    return SelectValue(sql, {}, {});
}

TFieldValue TCBOBase::Get(const QString &field)
{
    IsEditing();
    const TField f = FData->FieldByName(field);
    return TFieldValue(field, f.Value(), f.Size());
}

void TCBOBase::Set(const QString &field, const QVariant &value)
{
    if (!IsEditing()) {
        // A load that found nothing (the row deleted meanwhile, say) must not turn
        // a change of that row into a new one.
        if (FData->IsEmpty())
            throw Failure(QStringLiteral("The %1 to be changed is not in the database: another "
                                         "workstation may have deleted it.")
                              .arg(FData->RecordKind.isEmpty() ? QStringLiteral("record")
                                                               : FData->RecordKind));
        // Puts the current row into edit mode so the SetValue below is kept and written by a later
        // Save.
        Edit();
    }
    FData->FieldByName(field).SetValue(value);
}

// The UTF-16 length is never below the code-point count, so the cheap test settles most texts. For
// example, two emoji take 4 UTF-16 units but are 2 characters, so they fit a width of 3 through
// the second test.
bool FitsColumn(const QString &text, int width)
{
    // The server counts characters, not the UTF-16 units of a QString.
    return text.size() <= width || text.toUcs4().size() <= width;
}
