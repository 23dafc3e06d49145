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

// One command of the main window, a row of the command table that drives the
// menus, the side bar, the view rights and the roles screen's grid. The name is
// also the permission name.
struct Command {
    QString name;
    QString caption; // as stored ("Print && Reprint Purchase Orders")
    QString hint;    // empty: none
    QString menu;    // "Main", "Maintenance" or empty
    QString sideBarGroup;
    QString formName;
    int helpContext;
    ScreenFactory factory; // empty until the screen exists: the command stays greyed

    // The caption as menus and the side bar show it ("&&" as one "&").
    QString shownCaption() const;
};

// One group of the side bar, as command names.
struct SideBarGroup {
    QString caption;
    std::vector<QString> commands;
};
