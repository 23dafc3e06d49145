#include "QtSeam.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QRegularExpression>

namespace kit {

namespace {

// The system's file filters are written "Description (*.ext)|*.ext"; Qt wants only the
// description part with its pattern.
QString qtFilter(const QString &filter)
{
    const QStringList parts = filter.split(u'|');
    QStringList out;
    for (int i = 0; i < parts.size(); i += 2) {
        QString entry = parts[i];
        // Qt takes the patterns from the last brackets of the description, so
        // "Comma Seperated File (CSV)" needs its "*.csv" written out.
        if (i + 1 < parts.size() && !entry.contains(parts[i + 1]))
            entry += QStringLiteral(" (") + QString(parts[i + 1]).replace(u';', u' ') + u')';
        out << entry;
    }
    return out.join(QStringLiteral(";;"));
}

} // namespace

MsgButton QtSeam::message(MsgType type, const QString &text, MsgButtons buttons)
{
    QMessageBox box(QApplication::activeWindow());
    box.setText(text);
    box.setWindowTitle(QApplication::applicationDisplayName());
    switch (type) {
    case MsgType::Error:
        box.setIcon(QMessageBox::Critical);
        break;
    case MsgType::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    case MsgType::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case MsgType::Confirmation:
        box.setIcon(QMessageBox::Question);
        break;
    }
    QMessageBox::StandardButtons standard;
    if (buttons.testFlag(MsgButton::Ok))
        standard |= QMessageBox::Ok;
    if (buttons.testFlag(MsgButton::Cancel))
        standard |= QMessageBox::Cancel;
    if (buttons.testFlag(MsgButton::Yes))
        standard |= QMessageBox::Yes;
    if (buttons.testFlag(MsgButton::No))
        standard |= QMessageBox::No;
    if (!standard)
        standard = QMessageBox::Ok;
    box.setStandardButtons(standard);
    switch (box.exec()) {
    case QMessageBox::Ok:
        return MsgButton::Ok;
    case QMessageBox::Yes:
        return MsgButton::Yes;
    case QMessageBox::No:
        return MsgButton::No;
    default:
        return MsgButton::Cancel;
    }
}

QString QtSeam::openFileName(const QString &caption, const QString &folder, const QString &filter)
{
    return QFileDialog::getOpenFileName(QApplication::activeWindow(), caption, folder,
                                        qtFilter(filter));
}

QString QtSeam::saveFileName(const QString &caption, const QString &folder, const QString &filter)
{
    QString chosenFilter;
    QString name = QFileDialog::getSaveFileName(QApplication::activeWindow(), caption, folder,
                                                qtFilter(filter), &chosenFilter);
    // A name typed without an extension takes the one of the type chosen, which is how
    // the caller tells the kinds of file apart.
    if (!name.isEmpty() && QFileInfo(name).suffix().isEmpty()) {
        static const QRegularExpression pattern(QStringLiteral("\\*\\.(\\w+)"));
        const QRegularExpressionMatch match = pattern.match(chosenFilter);
        if (match.hasMatch())
            name += u'.' + match.captured(1);
    }
    return name;
}

} // namespace kit
