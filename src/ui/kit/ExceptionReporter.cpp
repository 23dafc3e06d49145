#include "ExceptionReporter.h"

#include "base/Failure.h"
#include "data/cConfig.h"

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QLockFile>
#include <QObject>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSysInfo>

#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <typeinfo>

namespace {

constexpr int MaxFrames = 64;
// Several throws can come between a failure and its report (a destructor or a
// handler on the way may throw and catch its own), so a few are kept per thread.
constexpr int KeptThrows = 8;

struct ThrowRecord {
    const void *object;
    const std::type_info *type;
    int depth;
    void *frames[MaxFrames];
};

// Plain data only, so a thread's first throw costs no allocation.
thread_local ThrowRecord tThrows[KeptThrows];
thread_local int tNextThrow = 0;

using CxaThrow = void (*)(void *, std::type_info *, void (*)(void *));

CxaThrow runtimeThrow()
{
    // The next definition after ours: the C++ runtime's, or the address sanitizer's
    // wrapper around it when the build has one.
    static const CxaThrow next = reinterpret_cast<CxaThrow>(dlsym(RTLD_NEXT, "__cxa_throw"));
    return next;
}

// The unwinder that backtrace() uses is loaded on its first call, which allocates;
// doing that at start-up keeps a throw of std::bad_alloc from needing memory for it.
[[maybe_unused]] const int unwinderLoaded = [] {
    void *frame[1];
    runtimeThrow();
    return backtrace(frame, 1);
}();

const char ReportEnd[] = "--- end of report ---";
constexpr int MaxMessageChars = 8000;
constexpr int MaxFrameChars = 500;

QString demangled(const QByteArray &symbol)
{
    int status = 0;
    char *name = abi::__cxa_demangle(symbol.constData(), nullptr, nullptr, &status);
    if (status != 0 || !name)
        return QString::fromLatin1(symbol);
    QString result = QString::fromLatin1(name);
    std::free(name);
    return result;
}

// backtrace_symbols writes "module(symbol+0xoffset) [0xaddress]"; a frame without an
// exported symbol (the program's own functions) comes as "module(+0xoffset)", the
// offset within the module, which addr2line -e module turns into a source line.
QString describeFrame(const char *text)
{
    const QByteArray line(text);
    const qsizetype open = line.lastIndexOf('(');
    const qsizetype close = open < 0 ? -1 : line.indexOf(')', open);
    if (close < 0)
        return QString::fromLocal8Bit(line);
    const QString module = QString::fromLocal8Bit(line.left(open));
    const QByteArray inside = line.mid(open + 1, close - open - 1);
    const qsizetype plus = inside.lastIndexOf('+');
    const QByteArray symbol = plus < 0 ? inside : inside.left(plus);
    const QString offset = plus < 0 ? QString() : QString::fromLatin1(inside.mid(plus + 1));
    QString frame = symbol.isEmpty()
                        ? QStringLiteral("%1 +%2").arg(module, offset)
                        : QStringLiteral("%1 +%2 in %3").arg(demangled(symbol), offset, module);
    if (frame.size() > MaxFrameChars)
        frame = frame.left(MaxFrameChars) + QStringLiteral("...");
    return frame;
}

QStringList describeFrames(void *const *frames, int count)
{
    QStringList lines;
    char **symbols = backtrace_symbols(frames, count);
    for (int i = 0; i < count; ++i) {
        const QString frame =
            symbols ? describeFrame(symbols[i])
                    : QStringLiteral("0x%1").arg(reinterpret_cast<quintptr>(frames[i]), 0, 16);
        lines << QStringLiteral("#%1 %2").arg(i).arg(frame);
    }
    std::free(symbols);
    return lines;
}

const ThrowRecord *findThrow(const std::exception *error)
{
    // A caught exception is the very object that was thrown; dynamic_cast to void
    // gives its start whatever base it is seen through. The type is compared too: an
    // exception made without a throw (std::make_exception_ptr) may lie where an
    // earlier, freed one did.
    const void *object = error ? dynamic_cast<const void *>(error) : nullptr;
    const std::type_info *type = error ? &typeid(*error) : abi::__cxa_current_exception_type();
    if (!type)
        return nullptr;
    for (int k = 1; k <= KeptThrows; ++k) {
        const ThrowRecord &record = tThrows[(tNextThrow + KeptThrows - k) % KeptThrows];
        if (record.depth == 0 || !record.type || *record.type != *type)
            continue;
        if (!object || record.object == object)
            return &record;
    }
    return nullptr;
}

QString exceptionTypeName(const std::exception *error)
{
    if (error)
        return demangled(typeid(*error).name());
    if (const std::type_info *type = abi::__cxa_current_exception_type())
        return demangled(type->name());
    return QStringLiteral("(unknown)");
}

QString exceptionMessage(const std::exception *error)
{
    if (!error)
        return QStringLiteral("(no message: not a standard exception)");
    if (const auto *failure = dynamic_cast<const Failure *>(error))
        return failure->message();
    return QString::fromUtf8(error->what());
}

QString oneLine(QString text)
{
    text.replace(u'\r', u' ').replace(u'\n', u' ');
    return text;
}

// Every line of a free text is indented, so nothing in it can pass for the line
// that starts a report when old reports are dropped.
QString indented(const QString &text)
{
    QString result;
    const QStringList lines = text.split(u'\n');
    for (const QString &line : lines) {
        QString clean = line;
        if (clean.endsWith(u'\r'))
            clean.chop(1);
        result += QStringLiteral("  ") + clean + u'\n';
    }
    return result;
}

QString receiverText(const QObject *receiver)
{
    if (!receiver)
        return QStringLiteral("(none)");
    const QString name = receiver->objectName();
    const QString className = QString::fromLatin1(receiver->metaObject()->className());
    return name.isEmpty() ? className : QStringLiteral("%1 \"%2\"").arg(className, name);
}

// The newest whole reports of the old log that fit in room bytes.
QByteArray keptReports(QFile &old, qint64 room)
{
    if (room <= 0)
        return {};
    const qint64 size = old.size();
    if (size <= room)
        return old.readAll();
    // Read one byte before the cut, so a report starting exactly there is seen as
    // starting a line.
    const qint64 from = size - room - 1;
    if (!old.seek(from))
        return {};
    const QByteArray tail = old.read(size - from);
    const QByteArray start = QByteArray("\n") + kit::ExceptionReporter::ReportStart + '\n';
    const qsizetype at = tail.indexOf(start);
    return at < 0 ? QByteArray() : tail.mid(at + 1);
}

} // namespace

// The runtime's throw entry, __cxa_throw, under a name of our own: the compiler
// already knows a __cxa_throw of another signature from every throw expression.
extern "C" [[noreturn]] void recordingThrow(void *object, std::type_info *type,
                                            void (*destroy)(void *)) __asm__("__cxa_throw");

// Records the throwing thread's stack before handing over to the runtime. Defined in
// the program, it takes precedence over the runtime's for every throw in the
// process, in our code and in the libraries alike; rethrowing with "throw;" does not
// come here, so a rethrown exception keeps the stack of its first throw.
extern "C" void recordingThrow(void *object, std::type_info *type, void (*destroy)(void *))
{
    void *frames[MaxFrames + 4];
    const int depth = backtrace(frames, MaxFrames + 4);
    // The frames up to here (and the sanitizer's wrapper, when present) say nothing
    // of the failure: the report starts at the throw.
    const void *thrower = __builtin_return_address(0);
    int first = 0;
    while (first < depth && frames[first] != thrower)
        ++first;
    if (first == depth)
        first = 0;
    ThrowRecord &record = tThrows[tNextThrow];
    tNextThrow = (tNextThrow + 1) % KeptThrows;
    record.object = object;
    record.type = type;
    record.depth = std::min(depth - first, MaxFrames);
    std::memcpy(record.frames, frames + first, sizeof(void *) * record.depth);

    const CxaThrow next = runtimeThrow();
    if (!next) {
        std::fputs("Tavermoss: the C++ runtime's throw entry was not found\n", stderr);
        std::abort();
    }
    next(object, type, destroy);
    __builtin_unreachable();
}

namespace kit::ExceptionReporter {

QString LogFileName()
{
    return Config().ConfigFolder() + QStringLiteral("Tavermoss.log");
}

QString ScrubSecrets(const QString &text)
{
    const QString mask = QStringLiteral("*****");
    QString result = text;
    // The configured passwords, wherever they appear.
    for (const QString &secret : {Config().DBPassword(), Config().InitialPassword()})
        if (!secret.isEmpty())
            result.replace(secret, mask);
    // Anything written as a password assignment ("password=x", "DBPassword: 'x'",
    // "u_password = x") and stored password hashes.
    static const QRegularExpression assignment(
        QStringLiteral(
            R"re((\b\w*(?:pass(?:word|wd)?|pwd)\b\s*[=:]\s*)("[^"]*"|'[^']*'|[^\s;,&)"']+))re"),
        QRegularExpression::CaseInsensitiveOption);
    result.replace(assignment, QStringLiteral("\\1") + mask);
    static const QRegularExpression hash(QStringLiteral(R"(\$argon2(?:id|i|d)\$\S+)"));
    result.replace(hash, QStringLiteral("$argon2id$") + mask);
    return result;
}

QStringList ThrowStack(const std::exception *error)
{
    const ThrowRecord *record = findThrow(error);
    if (!record)
        return {};
    return describeFrames(record->frames, record->depth);
}

QString ComposeReport(const std::exception *error, const QObject *receiver, const Context &context)
{
    QString message = exceptionMessage(error);
    if (message.size() > MaxMessageChars)
        message = message.left(MaxMessageChars) + QStringLiteral("... (cut)");
    const QString user =
        context.userId == 0 ? QStringLiteral("(nobody logged on)")
        : context.userName.isEmpty()
            ? QString::number(context.userId)
            : QStringLiteral("%1 (%2)").arg(context.userId).arg(oneLine(context.userName));

    QString report;
    report += QString::fromLatin1(ReportStart) + u'\n';
    // With the offset from UTC, so that support can line the report up with a server's log.
    const QDateTime now = QDateTime::currentDateTime();
    report += QStringLiteral("Time: %1\n")
                  .arg(now.toOffsetFromUtc(now.offsetFromUtc()).toString(Qt::ISODateWithMs));
    report += QStringLiteral("Version: %1 (Qt %2, %3)\n")
                  .arg(QStringLiteral(TAVERMOSS_VERSION), QString::fromLatin1(qVersion()),
                       QSysInfo::prettyProductName());
    report += QStringLiteral("User: %1\n").arg(ScrubSecrets(user));
    report += QStringLiteral("Screen: %1\n")
                  .arg(context.screen.isEmpty() ? QStringLiteral("(none)")
                                                : ScrubSecrets(oneLine(context.screen)));
    report += QStringLiteral("Receiver: %1\n").arg(ScrubSecrets(oneLine(receiverText(receiver))));
    report += QStringLiteral("Exception: %1\n").arg(exceptionTypeName(error));
    report += QStringLiteral("Message:\n") + indented(ScrubSecrets(message));

    QStringList stack = ThrowStack(error);
    if (!stack.isEmpty()) {
        report += QStringLiteral("Stack at the throw, most recent call first (a frame without a "
                                 "name is module +offset, for addr2line -e module):\n");
    } else {
        // Thrown where we could not see it (a rethrown std::exception_ptr, say): the
        // stack of the handler at least shows which event failed.
        void *frames[MaxFrames];
        const int depth = backtrace(frames, MaxFrames);
        stack = describeFrames(frames + 1, depth - 1);
        report += QStringLiteral("No stack was recorded at the throw; the stack when "
                                 "reported, most recent call first (a frame without a name is "
                                 "module +offset, for addr2line -e module):\n");
    }
    for (const QString &frame : std::as_const(stack))
        report += QStringLiteral("  ") + frame + u'\n';
    report += QString::fromLatin1(ReportEnd) + QStringLiteral("\n\n");
    return report;
}

bool AppendReport(const QString &logFile, const QString &report, qint64 maxSize, QString *why)
{
    QByteArray entry = report.toUtf8();
    if (!entry.endsWith('\n'))
        entry += '\n';
    if (entry.size() >= maxSize) {
        const QByteArray note = "\n(report cut to fit the log)\n";
        qint64 keep = qMax<qint64>(0, maxSize - 1 - note.size());
        // Cut at a character boundary (not inside a UTF-8 sequence).
        while (keep > 0 && (entry.at(keep) & 0xC0) == 0x80)
            --keep;
        entry = entry.left(keep) + note;
    }

    // Two instances of the application may fail at once; each keeps the other's report.
    QLockFile lock(logFile + QStringLiteral(".lock"));
    lock.tryLock(3000);

    QByteArray kept;
    QFile old(logFile);
    if (old.open(QIODevice::ReadOnly)) {
        // One byte is held back for a line end after a file that lacks one.
        kept = keptReports(old, maxSize - 1 - entry.size() - 1);
        old.close();
        if (!kept.isEmpty() && !kept.endsWith('\n'))
            kept += '\n';
    }

    QSaveFile out(logFile);
    const auto failed = [&out, why] {
        if (why)
            *why = out.errorString();
        return false;
    };
    // In a folder we may not create files in, an in-place write still keeps the report.
    out.setDirectWriteFallback(true);
    if (!out.open(QIODevice::WriteOnly))
        return failed();
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (out.write(kept) != kept.size() || out.write(entry) != entry.size()) {
        const bool result = failed();
        out.cancelWriting();
        return result;
    }
    return out.commit() || failed();
}

bool WriteReport(const std::exception *error, const QObject *receiver, const Context &context,
                 QString *why) noexcept
{
    QString report;
    try {
        report = ComposeReport(error, receiver, context);
        if (AppendReport(LogFileName(), report, MaxLogSize, why))
            return true;
    } catch (...) {
        // Falls through to the standard error stream below.
        if (why)
            why->clear();
    }
    if (why && why->isEmpty())
        *why = QStringLiteral("the report could not be composed");
    const QByteArray text =
        report.isEmpty()
            ? QByteArray("Tavermoss: an error report could not be composed\n")
            : QByteArray("Tavermoss: the error log could not be written:\n") + report.toLocal8Bit();
    std::fputs(text.constData(), stderr);
    return false;
}

bool WriteEvent(const QString &event, const Context &context) noexcept
{
    QString report;
    try {
        const QDateTime now = QDateTime::currentDateTime();
        report = QString::fromLatin1(ReportStart) + u'\n';
        report += QStringLiteral("Time: %1\n")
                      .arg(now.toOffsetFromUtc(now.offsetFromUtc()).toString(Qt::ISODateWithMs));
        report += QStringLiteral("Version: %1\n").arg(QStringLiteral(TAVERMOSS_VERSION));
        report += QStringLiteral("User: %1\n")
                      .arg(context.userId == 0 ? QStringLiteral("(nobody logged on)")
                                               : ScrubSecrets(QStringLiteral("%1 (%2)")
                                                                  .arg(context.userId)
                                                                  .arg(oneLine(context.userName))));
        report += QStringLiteral("Screen: %1\n")
                      .arg(context.screen.isEmpty() ? QStringLiteral("(none)")
                                                    : ScrubSecrets(oneLine(context.screen)));
        report += QStringLiteral("Event:\n") + indented(ScrubSecrets(event));
        report += QString::fromLatin1(ReportEnd) + QStringLiteral("\n\n");
        if (AppendReport(LogFileName(), report, MaxLogSize))
            return true;
    } catch (...) {
        // Falls through to the standard error stream below.
    }
    std::fputs((QStringLiteral("Tavermoss: the log could not be written:\n") + report)
                   .toLocal8Bit()
                   .constData(),
               stderr);
    return false;
}

} // namespace kit::ExceptionReporter
