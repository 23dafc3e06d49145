/*
 * Builds the application's command table. Each entry pairs a name, caption, hint, menu and
 * side-bar group with the form name and help topic from its screen type's Preamble, and a factory
 * that creates the screen. Commands() builds the table once and returns the same static object, so
 * pointers from FindCommand stay valid while the program runs. SideBarGroups gives each side-bar
 * group's command names in display order, kept apart from each command's sideBarGroup field.
 */
#include "Commands.h"

#include "admin/fRoles.h"
#include "admin/fSetup.h"
#include "admin/fUsers.h"
#include "invoices/fExportBatch.h"
#include "invoices/fInvoice.h"
#include "invoices/fInvoiceRep.h"
#include "invoices/fSearchInvoice.h"
#include "invoices/fVenImport.h"
#include "orders/fAuthorise.h"
#include "orders/fOrder.h"
#include "orders/fReports.h"
#include "orders/fReprintOrder.h"
#include "orders/fSearchPO.h"
#include "reference/fAccountCodes.h"
#include "reference/fJobCodes.h"
#include "reference/fVatRate.h"
#include "reference/fVendor.h"

namespace {

// The default factory ignores the command list and constructs T with its owner alone.
template <typename T> ScreenFactory screen()
{
    return [](QWidget *owner, const CommandList &) -> TFmBaseChild * { return new T(owner); };
}

// A command whose screen is T: the form name and the help topic are the screen's own.
template <typename T>
Command command(const char *name, const char *caption, const char *hint, const char *menu,
                const char *sideBarGroup, ScreenFactory factory = screen<T>())
{
    return {name,
            caption,
            hint,
            menu,
            sideBarGroup,
            T::Preamble.formName,
            T::Preamble.helpContext,
            std::move(factory)};
}

// TFmRoles takes the command list as a second constructor argument, which the default factory
// would drop; this factory passes it on for obRoles.
TFmBaseChild *rolesScreen(QWidget *owner, const CommandList &commands)
{
    return new TFmRoles(owner, commands);
}

} // namespace

// The function-local static is built on first call, and C++11 makes that initialisation
// thread-safe. Later calls return the same list, in this order, which is the command-list order.
const CommandList &Commands()
{
    // clang-format off
    static const CommandList list = {
        //                         name                caption                              hint                                menu            side bar
        command<TFmOrder>(        "obPOP",            "Purchase Order Processing",         "Purchase Order Processing",        "Main",         "Main"),
        command<TFmInvoice>(      "obInvoice",        "Process Invoices",                  "Process Invoices",                 "Main",         "Main"),
        command<TFmVendor>(       "obVendors",        "Vendor Maintenance",                "Vendor Maintenance",               "",             "Maintenance"),
        command<TFmJobCodes>(     "obJobCodes",       "Job Code Maintenance",              "Job Code Maintenance",             "Maintenance",  "Maintenance"),
        command<TFmAccountCodes>( "obAccountCodes",   "Account Codes Maintenance",         "Account Codes Maintenance",        "Maintenance",  "Maintenance"),
        command<TFmRePrintOrder>( "obReprint",        "Print && Reprint Purchase Orders",  "Print & Reprint Purchase Orders",  "Main",         "Main"),
        command<TFmVatRate>(      "obVatRate",        "Vat Code Maintenance",              "Vat Code Maintenance",             "Maintenance",  "Maintenance"),
        command<TFmSearchPO>(     "obSearchPO",       "Search for Purchase Orders",        "Search for Purchase Orders",       "Main",         "Main"),
        command<TFmSearchInvoice>("obSearchInvoice",  "Search for Invoices",               "Search for Invoices",              "Main",         "Main"),
        command<TFmSetup>(        "obSetup",          "Application Setup",                 "Application Setup",                "Maintenance",  "Maintenance"),
        command<TFmUsers>(        "obUsers",          "User Maintenance",                  "User Maintenance",                 "Maintenance",  "Maintenance"),
        command<TFmRoles>(        "obRoles",          "Permission Roles Maintenance",      "Permission Roles Maintenance",     "Maintenance",  "Maintenance",  rolesScreen),
        command<TFmAuthorise>(    "obAuthorise",      "Authorise Purchase Orders",         "Authorise Purchase Orders",        "",             "Main"),
        command<TFmReports>(      "opReports",        "System Reports",                    "System Reports",                   "",             "Reports"),
        command<TFmVenImport>(    "obImportVen",      "Import Vendors",                    "",                                 "",             "Import Data"),
        command<TFmExportBatch>(  "obExportBatch",    "Export Batch Maintenance",          "Export Batch Maintenance",         "Main",         "Main"),
        command<TFmInvoiceRep>(   "obInvSummary",     "Invoice Summary Query",             "Invoice Summary Query",            "",             "Reports"),
    };
    // clang-format on
    return list;
}

// A linear, case-sensitive search that returns the first entry whose name matches. An unknown
// name, such as "obSites", which is not in the table, gives nullptr, so callers must check the
// result.
const Command *FindCommand(const QString &name)
{
    for (const Command &c : Commands())
        if (c.name == name)
            return &c;
    return nullptr;
}

const std::vector<SideBarGroup> &SideBarGroups()
{
    // Every name here must be in Commands(): the side bar dereferences FindCommand's result
    // without a null check. Membership here decides what the side bar shows, whatever a command's
    // menu field says; obAuthorise, for example, has no menu but appears under Main.
    static const std::vector<SideBarGroup> groups = {
        {"Main",
         {"obPOP", "obReprint", "obSearchPO", "obAuthorise", "obInvoice", "obSearchInvoice",
          "obExportBatch"}},
        {"Maintenance",
         {"obVendors", "obJobCodes", "obAccountCodes", "obVatRate", "obUsers", "obRoles",
          "obSetup"}},
        {"Reports", {"opReports", "obInvSummary"}},
        {"Import Data", {"obImportVen"}},
    };
    return groups;
}
