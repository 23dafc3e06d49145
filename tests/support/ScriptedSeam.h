#pragma once

#include "base/Seam.h"

#include <QString>
#include <QStringList>
#include <deque>
#include <vector>

// The seam for tests: records every message and answers from a queue the test
// filled. A box that the test did not expect fails the running test.
class ScriptedSeam : public kit::Seam {
public:
    struct Shown {
        kit::MsgType type;
        QString text;
    };

    ScriptedSeam();
    ~ScriptedSeam() override;

    // Expects a message of this type and exact text next, answered with answer.
    void expect(kit::MsgType type, const QString &text, kit::MsgButton answer = kit::MsgButton::Ok);
    // Expects a message whose text starts with prefix.
    void expectPrefix(kit::MsgType type, const QString &prefix,
                      kit::MsgButton answer = kit::MsgButton::Ok);
    void queueFileName(const QString &name) { FFiles.push_back(name); }

    const std::vector<Shown> &shown() const { return FShown; }
    QStringList texts() const;
    // True when every queued expectation was met.
    bool allExpectedShown() const { return FExpected.empty(); }
    void clear();

    kit::MsgButton message(kit::MsgType type, const QString &text,
                           kit::MsgButtons buttons) override;
    QString openFileName(const QString &caption, const QString &folder,
                         const QString &filter) override;
    QString saveFileName(const QString &caption, const QString &folder,
                         const QString &filter) override;

private:
    struct Expected {
        kit::MsgType type;
        QString text;
        bool prefix;
        kit::MsgButton answer;
    };
    std::deque<Expected> FExpected;
    std::deque<QString> FFiles;
    std::vector<Shown> FShown;
};
