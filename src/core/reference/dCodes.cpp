/*
 * The job code and account code modules each list their codes in the order the SQL gives, with no
 * sorting in the application. Each loads and saves one code object, and a repeated code is
 * reported through its unique constraint. Both also keep an on/off flag in the setup table, each
 * under its own key.
 */
#include "dCodes.h"

#include "data/cSetup.h"

TDmCodes::TDmCodes(QObject *owner, const QString &listSql, const QString &setupKey)
    : TDmReference(owner, listSql, false), FSetupKey(setupKey)
{}

bool TDmCodes::CodesEnabled()
{
    TSetup setup(this, Context());
    // Only the exact text True counts as on; empty, False or any other stored text reads as off.
    return setup.ReadParam(FSetupKey) == QLatin1String("True");
}

void TDmCodes::SetCodesEnabled(bool enabled)
{
    TSetup setup(this, Context());
    setup.WriteParam(FSetupKey, enabled ? QStringLiteral("True") : QStringLiteral("False"));
}

TDmJobCodes::TDmJobCodes(QObject *owner)
    : TDmCodes(owner, QStringLiteral("select jc_id, jc_code from job_codes order by jc_code"),
               QStringLiteral("UseJobCode")),
      JobCode(this, Context())
{
    // JobCode was built with Context() before this body runs, so its address can be handed over;
    // LoadRow reaches LoadJobCode through the lambda.
    SetObject(&JobCode, QStringLiteral("job code"), [this](qint64 id) { JobCode.LoadJobCode(id); });
    // A save refused by uq_job_codes_code becomes EDuplicate, with the jc_code value in place of
    // %1.
    SetUniqueColumn(QStringLiteral("jc_code"), QStringLiteral("uq_job_codes_code"),
                    QStringLiteral("Job Code %1 already exists."));
}

TDmAccountCodes::TDmAccountCodes(QObject *owner)
    : TDmCodes(owner, QStringLiteral("select ac_id, ac_code from account_codes order by ac_code"),
               QStringLiteral("UseAccCode")),
      AccountCode(this, Context())
{
    SetObject(&AccountCode, QStringLiteral("account code"),
              [this](qint64 id) { AccountCode.LoadAccountCode(id); });
    SetUniqueColumn(QStringLiteral("ac_code"), QStringLiteral("uq_account_codes_code"),
                    QStringLiteral("Account Code %1 already exists."));
}
