#pragma once

#include <QString>
#include <functional>
#include <vector>

namespace Firebird {
class IAttachment;
}

namespace fb {

class Transaction;
class Statement;

// What a connection may ask of the server when it attaches: the SQL role whose rights
// it works with (a server account holds none of its own, see DatabaseAccess), and, for
// a bulk load, forced writes switched off or on (kept in the database's header, so a
// load switches them on again when it is done) and a page cache of its own size.
struct AttachOptions {
    enum class ForcedWrites { Unchanged, Off, On };
    QString role; // empty: none
    ForcedWrites forcedWrites = ForcedWrites::Unchanged;
    int pageBuffers = 0; // 0: the server's default
};

// Whether a connection string names a database on a server ("host:alias",
// "host/port:alias") rather than a local file.
bool isServerConnection(const QString &connectionString);
// The configuration every connection to a server carries: the client refuses to talk
// to a server that will not encrypt the wire, so passwords and rows never cross the
// network in the clear.
QString serverClientConfig();

// One connection to a database: an embedded file path or "host[/port]:alias".
// Transactions and statements made on it register here so that a disconnect
// ends them first and no client handle outlives its connection.
class Attachment {
public:
    Attachment() = default;
    ~Attachment();
    Attachment(const Attachment &) = delete;
    Attachment &operator=(const Attachment &) = delete;

    void connect(const QString &connectionString, const QString &user, const QString &password,
                 const AttachOptions &options = {});
    // Creates a new database (UTF8, dialect 3) and stays connected to it.
    void create(const QString &connectionString, const QString &user, const QString &password,
                int pageSize = 8192);
    // Rolls back every active transaction on this connection, frees its prepared
    // statements and detaches. Never throws.
    void disconnect() noexcept;
    // Ends the connection's transactions and statements as disconnect does, then deletes
    // the database. Refused, still connected, while another connection is attached.
    void drop();
    bool connected() const { return FHandle != nullptr; }
    const QString &connectionString() const { return FConnectionString; }

    // Runs a statement without parameters or result (DDL of the schema script).
    void executeImmediate(Transaction &tr, const QString &sql);

    Firebird::IAttachment *handle() const;

    // Told the text of each statement as it is run on this connection (a cursor opened,
    // a statement executed): what a piece of work costs in statements can be counted.
    using StatementObserver = std::function<void(const QString &sql)>;
    void setStatementObserver(StatementObserver observer) { FObserver = std::move(observer); }

private:
    friend class Transaction;
    friend class Statement;
    void attach(const QString &connectionString, const QString &user, const QString &password,
                bool create, int pageSize, const AttachOptions &options);

    Firebird::IAttachment *FHandle = nullptr;
    QString FConnectionString;
    std::vector<Transaction *> FTransactions;
    std::vector<Statement *> FStatements;
    StatementObserver FObserver;
};

} // namespace fb
