#pragma once

// The user and role tables' column names as the screens bind them. tst_columns checks
// every name listed in All against the schema, so a renamed column fails a test first.

namespace Col::Users {
inline constexpr char Table[] = "users";
inline constexpr char UserName[] = "u_user_name";
inline constexpr char Name[] = "u_name";
inline constexpr char Email[] = "u_email";
inline constexpr char RoleId[] = "u_role_id";
inline constexpr char SiteId[] = "u_site_id";
inline constexpr char AuthorisationLevel[] = "u_authorisation_level";
inline constexpr const char *All[] = {UserName, Name, Email, RoleId, SiteId, AuthorisationLevel};
} // namespace Col::Users

namespace Col::Roles {
inline constexpr char Table[] = "roles";
inline constexpr char Name[] = "r_name";
inline constexpr char Desc[] = "r_desc";
inline constexpr const char *All[] = {Name, Desc};
} // namespace Col::Roles
