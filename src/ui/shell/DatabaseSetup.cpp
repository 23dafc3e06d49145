/*
 * Runs the server or file setup dialog by mode through TFmBaseDiag::Execute.
 */
#include "DatabaseSetup.h"

#include "fBaseDiag.h"
#include "fDBSetup.h"
#include "fDbSetupClientServer.h"

bool RunDatabaseSetupDialog(bool clientServer)
{
    if (clientServer)
        return TFmBaseDiag::Execute<TFmDbSetupClientServer>();
    return TFmBaseDiag::Execute<TFmDBSetup>();
}
