#pragma once

#include <QtGlobal>

// Shows the logon dialog (with the first-logon hint while the Super user still
// has the initial password); true with the logged-on user's id on OK.
bool RunLogonDialog(bool defaultPasswordChanged, qint64 &userId);
