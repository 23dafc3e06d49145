/*
 * Table and column names of five reference tables as compile-time strings, one namespace per
 * table. Each All array points at that namespace's column names, giving a test one list per table
 * to check.
 */
#pragma once

// The reference tables' column names as the screens bind them. tst_columns checks
// every name listed in All against the schema, so a renamed column fails a test first.

namespace Col::AccountCodes {
// Table is kept out of All, so only the column names are in the checked list.
inline constexpr char Table[] = "account_codes";
inline constexpr char Code[] = "ac_code";
inline constexpr char Desc[] = "ac_desc";
// inline constexpr gives a single definition of each array across every file that includes this
// header.
inline constexpr const char *All[] = {Code, Desc};
} // namespace Col::AccountCodes

namespace Col::JobCodes {
inline constexpr char Table[] = "job_codes";
inline constexpr char Code[] = "jc_code";
inline constexpr char Desc[] = "jc_desc";
inline constexpr const char *All[] = {Code, Desc};
} // namespace Col::JobCodes

namespace Col::VatRates {
inline constexpr char Table[] = "vat_rate";
inline constexpr char Code[] = "vr_code";
inline constexpr char Desc[] = "vr_desc";
inline constexpr char Rate[] = "vr_rate";
inline constexpr const char *All[] = {Code, Desc, Rate};
} // namespace Col::VatRates

namespace Col::Sites {
inline constexpr char Table[] = "sites";
inline constexpr char Name[] = "s_name";
inline constexpr char Desc[] = "s_desc";
inline constexpr char ContactName[] = "s_contact_name";
inline constexpr char ContactPhone[] = "s_contact_phone";
inline constexpr char ContactFax[] = "s_contact_fax";
inline constexpr char ContactEmail[] = "s_contact_email";
inline constexpr char ContactAddress[] = "s_contact_address";
// All lists Desc fourth, after the contact name and phone, so a walk over All meets the columns in
// this order rather than the declared one.
inline constexpr const char *All[] = {Name,       ContactName,  ContactPhone,  Desc,
                                      ContactFax, ContactEmail, ContactAddress};
} // namespace Col::Sites

namespace Col::Vendors {
inline constexpr char Table[] = "vendors";
inline constexpr char Name[] = "v_name";
inline constexpr char Address[] = "v_address";
inline constexpr char Phone1[] = "v_phone1";
inline constexpr char Phone2[] = "v_phone2";
inline constexpr char Fax1[] = "v_fax1";
inline constexpr char Fax2[] = "v_fax2";
inline constexpr char ContactName1[] = "v_contact_name1";
inline constexpr char ContactName2[] = "v_contact_name2";
inline constexpr char CfacsCode[] = "v_cfacs_code";
// All holds all nine declared Vendors columns.
inline constexpr const char *All[] = {Name, Address,      Phone1,       Phone2,   Fax1,
                                      Fax2, ContactName1, ContactName2, CfacsCode};
} // namespace Col::Vendors
