/*
 * Connects the user screen to the reference module. The row is loaded through TUser::Load, and
 * user names are kept unique. A typed password is held only in FTypedPassword until SaveUser
 * writes its hash into u_password. Loading, adding, saving and cancelling each clear it, so it
 * never carries over to another row.
 */
#include "dUsers.h"

#include "data/PasswordHash.h"

TDmUsers::TDmUsers(QObject *owner)
    : TDmReference(
          owner, QStringLiteral("select u_id, u_user_name from users order by u_user_name"), false),
      User(this, Context())
{
    SetObject(&User, QStringLiteral("user"), [this](qint64 id) { User.Load(id); });
    SetUniqueColumn(QStringLiteral("u_user_name"), QStringLiteral("uq_users_user_name"),
                    QStringLiteral("User Name %1 is already taken. Please choose another."));
}

void TDmUsers::LoadUser(qint64 id)
{
    FTypedPassword.clear();
    LoadRow(id);
}

void TDmUsers::NewUser()
{
    FTypedPassword.clear();
    NewRow();
}

void TDmUsers::SetTypedPassword(const QString &password)
{
    FTypedPassword = password;
    if (!User.IsEditing())
        User.Edit();
}

void TDmUsers::SaveUser()
{
    if (!FTypedPassword.isEmpty()) {
        if (!User.IsEditing())
            User.Edit();
        User.Data()
            ->FieldByName(QStringLiteral("u_password"))
            .SetAsString(PasswordHash::hash(FTypedPassword));
    }
    SaveRow();
    // Cleared only once SaveRow returns, so a save that throws keeps the typed password for the
    // next try.
    FTypedPassword.clear();
}

void TDmUsers::CancelUser()
{
    FTypedPassword.clear();
    CancelRow();
    if (!User.Data()->SelectSQL().isEmpty())
        User.Data()->Open();
}
