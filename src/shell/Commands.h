#pragma once

#include <QString>
#include <functional>
#include <vector>

class QWidget;
class TFmBaseChild;
struct Command;

using CommandList = std::vector<Command>;
// Makes a command's screen; the roles screen also takes the command list.
using ScreenFactory = std::function<TFmBaseChild *(QWidget *owner, const CommandList &commands)>;

// The commands of the main window, in command-list order: this one table drives
// the menus, the side bar, the view rights and the roles screen's grid. The name
// is also the permission name.
struct Command {
    QString name;
    QString caption;    // as stored ("Print && Reprint Purchase Orders")
    QString hint;       // empty: none
    QString menu;       // "Main", "Maintenance" or empty
    QString sideBarGroup;
    QString formName;
    int helpContext;
    ScreenFactory factory; // empty until the screen exists: the command stays greyed

    // The caption as menus and the side bar show it ("&&" as one "&").
    QString shownCaption() const;
};

const CommandList &Commands();
const Command *FindCommand(const QString &name);

// The side bar, group by group, as command names.
struct SideBarGroup {
    QString caption;
    std::vector<QString> commands;
};
const std::vector<SideBarGroup> &SideBarGroups();
