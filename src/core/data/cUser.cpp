/*
 * Checks logons and reads and stores user passwords and ids in the users table through TCBOBase's
 * query helpers. CheckLogon and GetUserId select by name, then test each fetched row in code for
 * an exact name and a non-null id. passwordMatches decides whether a stored value is a hash or
 * plain text, and reports which kind it was. CheckLogon resets FVerifiedUserId and
 * FPlainPasswordFound first, so they only describe the latest call.
 */
#include "cUser.h"

#include "PasswordHash.h"
#include "cConfig.h"

namespace {

// A name that FitsColumn rejects for this width gives false or -1 without running any query.
const int UserNameWidth = 30;

// plain is set whether or not the password matches. An empty plain value never matches, so a blank
// column cannot be logged on to with an empty password.
bool passwordMatches(const QString &stored, const QString &password, bool &plain)
{
    plain = !PasswordHash::isHashed(stored);
    if (plain)
        return !stored.isEmpty() && stored == password;
    return PasswordHash::verify(stored, password);
}

} // namespace

TUser::TUser(QObject *owner, const TBOContext &context) : TCBOBase(owner, context)
{
    UseFamily(Catalogue::Users);
}

bool TUser::CheckLogon(const QString &userName, const QString &password)
{
    FPlainPasswordFound = false;
    FVerifiedUserId = -1;
    if (!FitsColumn(userName, UserNameWidth))
        return false;
    std::unique_ptr<TSimpleData> query = OpenQuery(
        QStringLiteral("select u_user_name, u_password, u_id from users where u_user_name = :1"),
        {userName}, {"s"});
    query->Execute();
    bool valid = false;
    // Stops at the first row that verifies. With two rows of one name, the second is tried only
    // when the first fails.
    for (; !query->Eof() && !valid; query->Next()) {
        // The server ignores trailing blanks when it compares; a name must match exactly.
        if (query->Field(0).AsString() != userName || query->Field(2).IsNull())
            continue;
        bool plain = false;
        valid = passwordMatches(query->Field(1).AsString(), password, plain);
        // Stays false for a hashed match, so it only asks for a rehash when plain text actually
        // verified.
        FPlainPasswordFound = valid && plain;
        if (valid)
            FVerifiedUserId = query->Field(2).AsInteger();
    }
    // Ownership goes back to the base class, which closes the statement.
    CloseQuery(std::move(query));
    return valid;
}

qint64 TUser::GetUserId(const QString &userName)
{
    if (!FitsColumn(userName, UserNameWidth))
        return -1;
    std::unique_ptr<TSimpleData> query =
        OpenQuery(QStringLiteral("select u_id, u_user_name from users where u_user_name = :1"),
                  {userName}, {"s"});
    query->Execute();
    qint64 id = -1;
    // The first row with the exact name and a non-null id wins; later duplicates are ignored.
    for (; !query->Eof(); query->Next())
        if (query->Field(1).AsString() == userName && !query->Field(0).IsNull()) {
            id = query->Field(0).AsInteger();
            break;
        }
    CloseQuery(std::move(query));
    return id;
}

void TUser::SetPassword(qint64 userId, const QString &password)
{
    // Only the hash is bound; the id goes in as a number ("n").
    ExecSQL(QStringLiteral("update users set u_password = :1 where u_id = :2"),
            {PasswordHash::hash(password), QVariant::fromValue<qlonglong>(userId)}, {"s", "n"});
}

bool TUser::DefaultPasswordChanged()
{
    const std::optional<QVariant> stored = FindValue(
        QStringLiteral("select u_password from users where u_user_name = 'Super'"), {}, {});
    if (!stored)
        return true; // no Super row (or no password at all)
    const QString initial = Config().InitialPassword();
    // With no initial password configured there is nothing to compare against, so it counts as
    // changed.
    if (initial.isEmpty())
        return true;
    bool plain = false;
    // The stored value may be hashed or still plain; passwordMatches handles both.
    return !passwordMatches(stored->toString(), initial, plain);
}

void TUser::Load(qint64 userId)
{
    TCBOBase::Load(QStringLiteral("select * from users where u_id = :1"),
                   {QVariant::fromValue<qlonglong>(userId)}, {"n"});
}

qint64 TUser::SiteId()
{
    return Get(QStringLiteral("u_site_id")).AsInteger();
}

bool TUser::RoleInUse(qint64 roleId, const TBOContext &context)
{
    // A TUser with no owner lives only for this count, so the static needs no existing object.
    TUser user(nullptr, context);
    const QVariant count =
        user.SelectValue(QStringLiteral("select count(*) from users where u_role_id = :1"),
                         {QVariant::fromValue<qlonglong>(roleId)}, {"n"});
    return count.toLongLong() > 0;
}
