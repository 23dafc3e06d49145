#include "LabelRoom.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QPointer>

namespace kit {

namespace {

// Room for the ink of the letters at either end of a line.
constexpr int InkRoom = 2;

class LabelRoomFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Polish)
            return false;
        auto *label = qobject_cast<QLabel *>(watched);
        // Labels that set their own margins (tool tips, framed captions) keep them.
        if (label && !label->isWindow() && label->contentsMargins().isNull())
            label->setContentsMargins(0, 0, InkRoom, 0);
        return false;
    }
};

} // namespace

void installLabelRoom()
{
    static QPointer<QObject> installed;
    if (installed || !qApp)
        return;
    installed = new LabelRoomFilter(qApp);
    qApp->installEventFilter(installed);
}

} // namespace kit
