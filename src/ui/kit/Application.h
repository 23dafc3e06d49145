#pragma once

#include <QApplication>
#include <exception>
#include <functional>

// The application object. An exception that escapes an event handler is caught
// here and handed to the exception handler (the error report and dialog), so
// the application keeps running.
class TApplication : public QApplication {
    Q_OBJECT

public:
    TApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;

    // Called with the exception (nullptr for one that is not a std::exception)
    // and the object whose event raised it, from inside the handler that caught
    // it, so the exception is still the one being handled. It is also called for
    // a failure while an earlier one is being shown (the error dialog runs an
    // event loop of its own); the handler decides what to show then.
    std::function<void(const std::exception *error, QObject *receiver)> ExceptionHandler;
    void SetMainWindow(QWidget *window) { FMainWindow = window; }
    QWidget *MainWindow() const { return FMainWindow; }

private:
    void HandleException(const std::exception *error, QObject *receiver) noexcept;

    QWidget *FMainWindow = nullptr;
};
