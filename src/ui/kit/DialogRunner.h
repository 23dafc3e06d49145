#pragma once

#include <QDialog>
#include <functional>

namespace kit {

// Every modal dialog of the application is shown through here, so that tests can
// drive a dialog (fill its fields, press its buttons) instead of blocking on exec().
int execDialog(QDialog &dialog);

// Tests install a runner that works the dialog and returns its result; an empty
// function restores the real exec().
void setDialogRunner(std::function<int(QDialog &)> runner);

} // namespace kit
