#pragma once

#include "shell/Command.h"

// The commands of the main window, in command-list order, each with the factory of
// its screen: the one place where the application meets all of its screens.
const CommandList &Commands();
const Command *FindCommand(const QString &name);

// The side bar, group by group.
const std::vector<SideBarGroup> &SideBarGroups();
