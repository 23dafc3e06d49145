#pragma once

#include <QString>
#include <QStringList>
#include <exception>

class QObject;

// Our exception reporter. Every throw in the process records the stack of the
// throwing thread (the C++ runtime's throw entry is wrapped for that), so that a
// failure reaching the application's exception handler can be written to the log
// with the place it came from, not only the place it was caught.
//
// Reports are appended to Tavermoss.log in the configuration folder. The file is
// kept under MaxLogSize bytes by dropping the oldest whole reports, and no report
// ever holds a password: the configured ones are masked wherever they appear, and
// so is anything written as "password=...", "pwd: ..." or an Argon2 hash.
namespace kit::ExceptionReporter {

constexpr qint64 MaxLogSize = 1000000;

// Each report starts with this line on a line of its own.
inline constexpr char ReportStart[] = "--- Tavermoss error report ---";

// What the application knows of the moment of the failure.
struct Context {
    QString screen; // form name of the screen in use; empty when none is shown
    qint64 userId = 0;
    QString userName; // the logged-on user's name when known
};

// The full path of Tavermoss.log.
QString LogFileName();

// Composes the report of an exception. Call it from the handler that caught the
// exception: for one that is not a std::exception (error is nullptr) the type is
// taken from the exception being handled.
QString ComposeReport(const std::exception *error, const QObject *receiver, const Context &context);

// Appends a report to logFile, first dropping the oldest whole reports as far as
// needed to keep the file under maxSize bytes. The file is replaced atomically and
// readable by its owner only. False when it could not be written, with the reason in
// *why when given.
bool AppendReport(const QString &logFile, const QString &report, qint64 maxSize = MaxLogSize,
                  QString *why = nullptr);

// ComposeReport and AppendReport to LogFileName(). Never throws: the caller is
// itself handling a failure. False when the report could not be written, with the
// reason in *why when given (the report then goes to the standard error stream).
bool WriteReport(const std::exception *error, const QObject *receiver, const Context &context,
                 QString *why = nullptr) noexcept;

// Appends the report of an event that is no failure (the program ended on a signal,
// say) to LogFileName(), in the frame of the error reports. Never throws; false when
// it could not be written (it then goes to the standard error stream).
bool WriteEvent(const QString &event, const Context &context) noexcept;

// The stack where error was thrown, most recent call first, one frame a line;
// for nullptr, the stack of the latest throw of the exception type being
// handled. Empty when this thread recorded no such throw.
QStringList ThrowStack(const std::exception *error);

// The text with passwords masked (see above).
QString ScrubSecrets(const QString &text);

} // namespace kit::ExceptionReporter
