#pragma once

// Runs the database setup dialog of the current mode (the server dialog in
// client/server mode, the file dialog in local mode); true when confirmed.
bool RunDatabaseSetupDialog(bool clientServer);
