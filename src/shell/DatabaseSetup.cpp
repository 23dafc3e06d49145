#include "DatabaseSetup.h"

#include "data/fDBSetup.h"
#include "data/fDbSetupClientServer.h"
#include "fBaseDiag.h"

// Runs the client-server or the local database setup dialog modally and returns Execute's result.
bool RunDatabaseSetupDialog(bool clientServer)
{
    if (clientServer)
        return TFmBaseDiag::Execute<TFmDbSetupClientServer>();
    return TFmBaseDiag::Execute<TFmDBSetup>();
}
