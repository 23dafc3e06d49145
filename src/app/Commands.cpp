#include "Commands.h"

#include "admin/fRoles.h"
#include "admin/fSetup.h"
#include "admin/fUsers.h"
#include "invoices/fExportBatch.h"
#include "invoices/fInvoice.h"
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

template <typename T> ScreenFactory screen()
{
    return [](QWidget *owner, const CommandList &) -> TFmBaseChild * { return new T(owner); };
}

} // namespace

const CommandList &Commands()
{
    static const CommandList list = {
        {"obPOP",
         "Purchase Order Processing",
         "Purchase Order Processing",
         "Main",
         "Main",
         "FmOrder",
         9,
         screen<TFmOrder>()},
        {"obInvoice", "Process Invoices", "Process Invoices", "Main", "Main", "FmInvoice", 13,
         screen<TFmInvoice>()},
        {"obVendors", "Vendor Maintenance", "Vendor Maintenance", "", "Maintenance", "FmVendor", 16,
         screen<TFmVendor>()},
        {"obJobCodes", "Job Code Maintenance", "Job Code Maintenance", "Maintenance", "Maintenance",
         "FmJobCodes", 18, screen<TFmJobCodes>()},
        {"obAccountCodes", "Account Codes Maintenance", "Account Codes Maintenance", "Maintenance",
         "Maintenance", "FmAccountCodes", 17, screen<TFmAccountCodes>()},
        {"obReprint", "Print && Reprint Purchase Orders", "Print & Reprint Purchase Orders", "Main",
         "Main", "FmReprintOrder", 10, screen<TFmRePrintOrder>()},
        {"obVatRate", "Vat Code Maintenance", "Vat Code Maintenance", "Maintenance", "Maintenance",
         "FmVatRate", 19, screen<TFmVatRate>()},
        {"obSearchPO",
         "Search for Purchase Orders",
         "Search for Purchase Orders",
         "Main",
         "Main",
         "FmSearchPO",
         11,
         screen<TFmSearchPO>()},
        {"obSearchInvoice", "Search for Invoices", "Search for Invoices", "Main", "Main",
         "FmSearchInvoice", 14, screen<TFmSearchInvoice>()},
        {"obSetup", "Application Setup", "Application Setup", "Maintenance", "Maintenance",
         "FmSetup", 22, screen<TFmSetup>()},
        {"obUsers", "User Maintenance", "User Maintenance", "Maintenance", "Maintenance", "FmUsers",
         20, screen<TFmUsers>()},
        {"obRoles", "Permission Roles Maintenance", "Permission Roles Maintenance", "Maintenance",
         "Maintenance", "FmRoles", 21,
         [](QWidget *owner, const CommandList &commands) -> TFmBaseChild * {
             return new TFmRoles(owner, commands);
         }},
        {"obAuthorise", "Authorise Purchase Orders", "Authorise Purchase Orders", "", "Main",
         "FmAuthorise", 12, screen<TFmAuthorise>()},
        {"opReports", "System Reports", "System Reports", "", "Reports", "FmReports", 0,
         screen<TFmReports>()},
        {"obImportVen", "Import Vendors", "", "", "Import Data", "FmVenImport", 50,
         screen<TFmVenImport>()},
        {"obExportBatch", "Export Batch Maintenance", "Export Batch Maintenance", "Main", "Main",
         "FmExportBatch", 52, screen<TFmExportBatch>()},
    };
    return list;
}

const Command *FindCommand(const QString &name)
{
    for (const Command &c : Commands())
        if (c.name == name)
            return &c;
    return nullptr;
}

const std::vector<SideBarGroup> &SideBarGroups()
{
    static const std::vector<SideBarGroup> groups = {
        {"Main",
         {"obPOP", "obReprint", "obSearchPO", "obAuthorise", "obInvoice", "obSearchInvoice",
          "obExportBatch"}},
        {"Maintenance",
         {"obVendors", "obJobCodes", "obAccountCodes", "obVatRate", "obUsers", "obRoles",
          "obSetup"}},
        {"Reports", {"opReports"}},
        {"Import Data", {"obImportVen"}},
    };
    return groups;
}
