/*
 * Installs itself as the kit::Seam while it exists and stands in for message boxes and file
 * dialogs. Each message is recorded in FShown and then checked against the front of the FExpected
 * queue, which expect and expectPrefix fill in order. The file dialogs take names from FFiles,
 * which queueFileName fills.
 */
#include "ScriptedSeam.h"

#include <QTest>

using kit::MsgButton;
using kit::MsgType;

ScriptedSeam::ScriptedSeam()
{
    kit::Seam::install(this);
}

ScriptedSeam::~ScriptedSeam()
{
    kit::Seam::install(nullptr);
}

void ScriptedSeam::expect(MsgType type, const QString &text, MsgButton answer)
{
    FExpected.push_back({type, text, false, answer});
}

void ScriptedSeam::expectPrefix(MsgType type, const QString &prefix, MsgButton answer)
{
    FExpected.push_back({type, prefix, true, answer});
}

QStringList ScriptedSeam::texts() const
{
    QStringList list;
    for (const Shown &s : FShown)
        list << s.text;
    return list;
}

void ScriptedSeam::clear()
{
    FExpected.clear();
    FFiles.clear();
    FShown.clear();
}

MsgButton ScriptedSeam::message(MsgType type, const QString &text, kit::MsgButtons buttons)
{
    // Recorded before any check, so shown() also lists boxes that failed the test.
    FShown.push_back({type, text});
    const QString seen = kit::msgTypeName(type) + QStringLiteral(": ") + text;
    if (FExpected.empty()) {
        QTest::qFail(qPrintable(QStringLiteral("Unexpected message box. ") + seen), __FILE__,
                     __LINE__);
        // An unexpected box gets Cancel when its buttons offer it and Ok otherwise.
        return buttons.testFlag(MsgButton::Cancel) ? MsgButton::Cancel : MsgButton::Ok;
    }
    const Expected e = FExpected.front();
    // The expectation is used up even when the box differs, so later expectations still line up
    // with later boxes.
    FExpected.pop_front();
    const bool matches = e.type == type && (e.prefix ? text.startsWith(e.text) : text == e.text);
    if (!matches)
        QTest::qFail(qPrintable(QStringLiteral("Message box differs. Expected %1: %2\nShown %3")
                                    .arg(kit::msgTypeName(e.type), e.text, seen)),
                     __FILE__, __LINE__);
    // The scripted answer is returned even after a mismatch.
    return e.answer;
}

QString ScriptedSeam::openFileName(const QString &, const QString &, const QString &)
{
    // With nothing queued the dialog answers with an empty name, as a cancelled Qt file dialog
    // does.
    if (FFiles.empty())
        return QString();
    const QString name = FFiles.front();
    FFiles.pop_front();
    return name;
}

QString ScriptedSeam::saveFileName(const QString &caption, const QString &folder,
                                   const QString &filter)
{
    // Open and save dialogs share one queue, so names are taken in the order dialogs of either
    // kind appear.
    return openFileName(caption, folder, filter);
}
