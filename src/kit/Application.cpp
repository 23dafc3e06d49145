/*
 * Wraps Qt's event dispatch so that an exception thrown by any event handler reaches the
 * application's ExceptionHandler instead of leaving the event loop.
 */
#include "Application.h"

#include <cstdio>

TApplication::TApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool TApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        // FHandling stops re-entry: an exception raised while the handler itself runs goes to
        // stderr instead.
        if (ExceptionHandler && !FHandling) {
            FHandling = true;
            ExceptionHandler(&e, receiver);
            FHandling = false;
        } else {
            std::fprintf(stderr, "Unexpected error: %s\n", e.what());
        }
    } catch (...) {
        if (ExceptionHandler && !FHandling) {
            FHandling = true;
            ExceptionHandler(nullptr, receiver);
            FHandling = false;
        } else {
            std::fprintf(stderr, "Unexpected error of an unknown kind\n");
        }
    }
    return false;
}
