#include "MatchList.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>

namespace kit {

namespace {

// Marks the "more..." entry, which carries no key.
constexpr int MoreRole = Qt::UserRole + 1;

} // namespace

TMatchList::TMatchList(QLineEdit *edit, Search search)
    : QObject(edit), FEdit(edit), FSearch(std::move(search)), FPause(new QTimer(this))
{
    FPause->setSingleShot(true);
    FPause->setInterval(PauseMs);
    connect(FPause, &QTimer::timeout, this, &TMatchList::runSearch);
    connect(FEdit, &QLineEdit::textEdited, this, &TMatchList::onTextEdited);
    FEdit->installEventFilter(this);
}

TMatchList::~TMatchList()
{
    // The list belongs to the window it floats over, which may be gone already.
    if (FList)
        FList->deleteLater();
}

bool TMatchList::isOpen() const
{
    return FList && FList->isVisible();
}

void TMatchList::close()
{
    FPause->stop();
    if (FList) {
        FList->hide();
        FList->clear();
    }
    FListedFor.clear();
}

void TMatchList::onTextEdited(const QString &text)
{
    // Rows found for the text before this keystroke no longer answer it.
    close();
    if (!text.isEmpty())
        FPause->start();
}

void TMatchList::runSearch()
{
    const QString text = FEdit->text();
    if (text.isEmpty())
        return;
    const TMatchPage page = FSearch(text);
    // The text changed while the search ran (a keystroke handled meanwhile): its own
    // search is on its way and these rows are not its answer.
    if (FEdit->text() != text || FPause->isActive())
        return;
    if (page.Rows.empty()) {
        close();
        return;
    }
    ensureList();
    FList->clear();
    for (const TPListItem &row : page.Rows) {
        auto *item = new QListWidgetItem(row.Texts.join(QStringLiteral("   ")), FList);
        item->setData(Qt::UserRole, row.Key.toInt());
    }
    if (page.More) {
        auto *more = new QListWidgetItem(moreText(), FList);
        more->setData(MoreRole, true);
    }
    FListedFor = text;
    FList->setCurrentRow(-1);
    place();
    FList->show();
    FList->raise();
}

void TMatchList::ensureList()
{
    QWidget *window = FEdit->window();
    if (!FList) {
        FList = new QListWidget(window);
        FList->setObjectName(FEdit->objectName() + QStringLiteral("Matches"));
        // Typing goes on in the box: the list never takes the focus.
        FList->setFocusPolicy(Qt::NoFocus);
        FList->setSelectionMode(QAbstractItemView::SingleSelection);
        FList->setUniformItemSizes(true);
        FList->setFrameShape(QFrame::Box);
        connect(FList, &QListWidget::itemClicked, this, &TMatchList::choose);
    } else if (FList->parentWidget() != window) {
        // The box's toolbar was docked into another window since.
        FList->setParent(window);
    }
}

void TMatchList::place()
{
    QWidget *window = FList->parentWidget();
    const int rowHeight = std::max(FList->sizeHintForRow(0), FList->fontMetrics().height());
    const int rows = std::min(FList->count(), RowsInView);
    const int frame = 2 * FList->frameWidth();
    const int width =
        std::min(std::max(FEdit->width(), FList->sizeHintForColumn(0) + frame +
                                              FList->verticalScrollBar()->sizeHint().width()),
                 window->width());
    int height = rows * rowHeight + frame;
    QPoint at = FEdit->mapTo(window, QPoint(0, FEdit->height()));
    const int below = window->height() - at.y();
    const int above = at.y() - FEdit->height();
    if (height > below && above > below) {
        height = std::min(height, above);
        at.setY(above - height);
    } else {
        height = std::min(height, below);
    }
    at.setX(std::clamp(at.x(), 0, std::max(0, window->width() - width)));
    FList->setGeometry(at.x(), at.y(), width, height);
}

void TMatchList::moveCurrent(int step)
{
    const int row = std::clamp(FList->currentRow() + step, 0, FList->count() - 1);
    FList->setCurrentRow(row);
    FList->scrollToItem(FList->currentItem());
}

void TMatchList::choose(QListWidgetItem *item)
{
    if (!item)
        return;
    const bool more = item->data(MoreRole).toBool();
    const int key = item->data(Qt::UserRole).toInt();
    const QString prefix = FListedFor;
    close();
    if (more)
        emit moreChosen(prefix);
    else
        emit matchChosen(key);
}

bool TMatchList::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != FEdit)
        return false;
    if (event->type() == QEvent::FocusOut) {
        // Focus gone elsewhere in the window ends the search; another window coming to
        // the front only for a moment does not.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            close();
        return false;
    }
    if (event->type() != QEvent::KeyPress || !isOpen())
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    switch (key->key()) {
    case Qt::Key_Down:
        moveCurrent(1);
        return true;
    case Qt::Key_Up:
        moveCurrent(-1);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!FList->currentItem()) {
            close();
            return false; // the box's own Enter: the search it always ran
        }
        choose(FList->currentItem());
        return true;
    case Qt::Key_Escape:
        close();
        return true;
    default:
        return false;
    }
}

} // namespace kit
