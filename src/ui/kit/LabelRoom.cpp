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
        // A field's caption: its text is set once, so the room can be given once. The
        // room must widen the label itself, since the text is clipped to the label's
        // contents, whatever its margins.
        auto *label = qobject_cast<QLabel *>(watched);
        if (label && label->buddy() && !label->wordWrap())
            label->setMinimumWidth(label->sizeHint().width() + InkRoom);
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
