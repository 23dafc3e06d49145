#pragma once

#include <QFlags>
#include <QString>

namespace kit {

// Every modal interaction of the system passes through this one interface: the
// application installs the Qt implementation, tests a scripted one that records
// each message and answers as the test queued, so no box ever blocks a test.
enum class MsgType { Error, Warning, Information, Confirmation };

enum class MsgButton { None = 0, Ok = 1, Cancel = 2, Yes = 4, No = 8 };
Q_DECLARE_FLAGS(MsgButtons, MsgButton)

QString msgTypeName(MsgType type);

class Seam {
public:
    virtual ~Seam() = default;

    // Shows a message box with the given buttons; returns the button chosen.
    virtual MsgButton message(MsgType type, const QString &text, MsgButtons buttons) = 0;
    // A file chooser; an empty result means the user cancelled.
    virtual QString openFileName(const QString &caption, const QString &folder,
                                 const QString &filter) = 0;
    virtual QString saveFileName(const QString &caption, const QString &folder,
                                 const QString &filter) = 0;

    // The seam in use; without an installed one, messages go to the standard error
    // stream and every question is answered with its first button.
    static Seam &instance();
    // Installs a seam (not owned); nullptr returns to the console seam.
    static void install(Seam *seam);
};

void showError(const QString &text);
void showWarning(const QString &text);
void showInformation(const QString &text);
// A confirmation with Yes and No; true for Yes.
bool confirmYesNo(const QString &text);

} // namespace kit

Q_DECLARE_OPERATORS_FOR_FLAGS(kit::MsgButtons)
