/*
 * Supplies the fallback seam that writes each message to the standard error stream and picks a
 * button without asking. It also holds the pointer to whichever seam is installed and routes the
 * show and confirm helpers through it. Every helper reads the pointer through Seam::instance at
 * the moment of the call, so a seam installed later takes effect from the next message on.
 */
#include "Seam.h"

#include <cstdio>

namespace kit {

namespace {

class ConsoleSeam : public Seam {
public:
    MsgButton message(MsgType type, const QString &text, MsgButtons buttons) override
    {
        std::fprintf(stderr, "%s: %s\n", qPrintable(msgTypeName(type)), qPrintable(text));
        // Buttons are tried in the order Ok, Yes, No, Cancel, so a Yes/No question gets Yes and an
        // Ok/Cancel one gets Ok; with no button set, none matches and Ok is returned.
        for (MsgButton b : {MsgButton::Ok, MsgButton::Yes, MsgButton::No, MsgButton::Cancel})
            if (buttons.testFlag(b))
                return b;
        return MsgButton::Ok;
    }
    // No file can be chosen without a user, so both choosers answer empty, which callers take as a
    // cancel.
    QString openFileName(const QString &, const QString &, const QString &) override
    {
        return QString();
    }
    QString saveFileName(const QString &, const QString &, const QString &) override
    {
        return QString();
    }
};

ConsoleSeam consoleSeam;
// Starts at the console seam, so messages sent before any install still reach the error stream.
Seam *current = &consoleSeam;

} // namespace

QString msgTypeName(MsgType type)
{
    switch (type) {
    case MsgType::Error:
        return QStringLiteral("Error");
    case MsgType::Warning:
        return QStringLiteral("Warning");
    case MsgType::Information:
        return QStringLiteral("Information");
    case MsgType::Confirmation:
        return QStringLiteral("Confirmation");
    }
    // Reached only for a value outside the enumeration.
    return QString();
}

Seam &Seam::instance()
{
    return *current;
}

void Seam::install(Seam *seam)
{
    // Passing nullptr puts the console seam back rather than leaving the pointer null.
    current = seam ? seam : &consoleSeam;
}

void showError(const QString &text)
{
    Seam::instance().message(MsgType::Error, text, MsgButton::Ok);
}

void showWarning(const QString &text)
{
    Seam::instance().message(MsgType::Warning, text, MsgButton::Ok);
}

void showInformation(const QString &text)
{
    Seam::instance().message(MsgType::Information, text, MsgButton::Ok);
}

// With the console seam this returns true, since Yes comes before No in its button order.
bool confirmYesNo(const QString &text)
{
    return Seam::instance().message(MsgType::Confirmation, text, MsgButton::Yes | MsgButton::No) ==
           MsgButton::Yes;
}

} // namespace kit
