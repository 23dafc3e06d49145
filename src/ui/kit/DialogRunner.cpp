/*
 * Holds one process-wide runner in a function-local static; execDialog uses it when set, otherwise
 * the dialog's own exec().
 */
#include "DialogRunner.h"

namespace kit {

namespace {
std::function<int(QDialog &)> &runner()
{
    static std::function<int(QDialog &)> r;
    return r;
}
} // namespace

int execDialog(QDialog &dialog)
{
    if (runner())
        return runner()(dialog);
    return dialog.exec();
}

void setDialogRunner(std::function<int(QDialog &)> r)
{
    runner() = std::move(r);
}

} // namespace kit
