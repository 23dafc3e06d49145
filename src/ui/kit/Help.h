#pragma once

#include <QString>

// The help window: HTML topics in the help folder, one per context number
// ("<number>.html"), and index.html as the default topic.
namespace Help {

// Where the topics are; by default the "help" folder beside the program or, for
// a build tree, the one in the source tree.
void setFolder(const QString &folder);
QString folder();
// The topic file for a context number (index.html for 0 or an unknown number).
QString topicFile(int context);
void show(int context);
void showIndex();
// The index at a keyword: its anchor named after the keyword in lower case, blanks
// as "-" ("unexpected error" is index.html#unexpected-error).
void showKeyword(const QString &keyword);
void closeAll();

} // namespace Help
