#pragma once

#include <QString>

// The help window: HTML topics in the help folder, one per context number
// ("<number>.html"), and index.html as the default topic.
namespace Help {

// Where the topics are: the folder set here, or else folderFor the program's folder.
void setFolder(const QString &folder);
QString folder();
// The first folder holding an index.html of: "help" beside the program, the installed
// data folder as seen from the installed programs' folder (../../share/tavermoss/help
// from lib/tavermoss), and, for a program run from its build tree, the source tree's.
// The "help" folder beside the program when none has one.
QString folderFor(const QString &programFolder);
// The topic file for a context number (index.html for 0 or an unknown number).
QString topicFile(int context);
void show(int context);
void showIndex();
// The index at a keyword: its anchor named after the keyword in lower case, blanks
// as "-" ("unexpected error" is index.html#unexpected-error).
void showKeyword(const QString &keyword);
void closeAll();

} // namespace Help
