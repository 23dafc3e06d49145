#pragma once

#include "data/PrefixMatches.h"

#include <QListWidget>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class QLineEdit;
class QListWidgetItem;
class QTimer;

namespace kit {

// The matches listed under a search text box while the user types: a short pause after
// the last keystroke runs the search on the text as it then is, and the rows found are
// listed under the box, with a last entry "more..." when there are more than the list
// shows. A keystroke drops the rows listed so far at once, so rows of an older text are
// never shown for a newer one.
//
// The focus stays in the text box throughout: Down and Up move through the list, Enter
// chooses the highlighted row (with none highlighted, Enter is the box's own), Escape
// closes the list; a click chooses a row too. The list floats over the box's window,
// inside it.
class TMatchList : public QObject {
    Q_OBJECT

public:
    using Search = std::function<TMatchPage(const QString &prefix)>;

    // The pause after the last keystroke before the search runs.
    static constexpr int PauseMs = 200;
    // The rows in view at once; longer lists scroll.
    static constexpr int RowsInView = 12;

    TMatchList(QLineEdit *edit, Search search);
    ~TMatchList() override;

    // The list under the box; null until it was first shown.
    QListWidget *list() const { return FList; }
    bool isOpen() const;
    // What the last entry of a longer list says.
    static QString moreText() { return QStringLiteral("more..."); }

    // Closes the list and forgets a search not yet run.
    void close();

signals:
    // A row was chosen: its key.
    void matchChosen(int key);
    // "more..." was chosen, on the text its rows were found for.
    void moreChosen(const QString &prefix);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void onTextEdited(const QString &text);
    void runSearch();
    void ensureList();
    void place();
    void moveCurrent(int step);
    void choose(QListWidgetItem *item);

    QLineEdit *FEdit;
    Search FSearch;
    QTimer *FPause;
    QPointer<QListWidget> FList;
    QString FListedFor; // the text the listed rows were found for
};

} // namespace kit
