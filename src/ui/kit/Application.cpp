/*
 * Routes every event through notify so that an exception thrown while Qt delivers it is caught and
 * passed to HandleException instead of leaving the event loop. HandleException calls
 * ExceptionHandler when one is set and otherwise prints the message to stderr; the constructor
 * calls kit::installFieldLook and kit::installLabelRoom once the QApplication exists.
 */
#include "Application.h"

#include "FieldLook.h"
#include "LabelRoom.h"

#include <cstdio>

TApplication::TApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    kit::installFieldLook();
    kit::installLabelRoom();
}

bool TApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        HandleException(&e, receiver);
    } catch (...) {
        HandleException(nullptr, receiver);
    }
    // Reached only after a caught exception; false reports the event as not handled.
    return false;
}

void TApplication::HandleException(const std::exception *error, QObject *receiver) noexcept
{
    if (!ExceptionHandler) {
        std::fprintf(stderr, "Unexpected error: %s\n",
                     error ? error->what() : "an exception of an unknown kind");
        return;
    }
    // A failure of the handler itself must not leave through the event loop, which
    // would end the application.
    try {
        ExceptionHandler(error, receiver);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "Unexpected error while reporting an error: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "Unexpected error while reporting an error\n");
    }
}
