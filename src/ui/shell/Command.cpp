/*
 * Shows a command's caption with each doubled ampersand as one.
 */
#include "Command.h"

QString Command::shownCaption() const
{
    QString text = caption;
    return text.replace(QStringLiteral("&&"), QStringLiteral("&"));
}
