#pragma once

#include "base/Seam.h"

class QWidget;

namespace kit {

// The seam as the running application has it: Qt message boxes and file dialogs.
class QtSeam : public Seam {
public:
    MsgButton message(MsgType type, const QString &text, MsgButtons buttons) override;
    QString openFileName(const QString &caption, const QString &folder,
                         const QString &filter) override;
    QString saveFileName(const QString &caption, const QString &folder,
                         const QString &filter) override;
};

} // namespace kit
