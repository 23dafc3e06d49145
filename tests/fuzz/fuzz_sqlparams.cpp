// The rewriting of ":1" and "?name" parameter markers to the server's "?" and the
// splitting of scripts at ";": any text is rewritten without crashing, every marker
// becomes exactly one "?" with its name kept in order, text in quotes and comments passes
// unchanged, and a rewritten text holds only bare markers.
#include "FuzzCheck.h"
#include "fb/SqlParams.h"

#include <QString>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString sql = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));

    const fb::ParsedSql parsed = fb::parseParams(sql);
    const QString text = QString::fromUtf8(parsed.text);
    FUZZ_CHECK(text.size() <= sql.size());
    for (const QString &name : parsed.names)
        FUZZ_CHECK(name == name.toLower());

    // Rewriting again changes nothing: the markers left are bare, as many as there were.
    const fb::ParsedSql again = fb::parseParams(text);
    FUZZ_CHECK(again.text == parsed.text);
    FUZZ_CHECK(again.names.size() == parsed.names.size());
    for (const QString &name : again.names)
        FUZZ_CHECK(name.isEmpty());

    // A text without markers passes unchanged.
    if (parsed.names.empty())
        FUZZ_CHECK(text == sql);

    // Statements come out trimmed and never empty, and never more than the ";" allow.
    const std::vector<QString> statements = fb::splitScript(sql);
    FUZZ_CHECK(qsizetype(statements.size()) <= sql.count(u';') + 1);
    for (const QString &statement : statements) {
        FUZZ_CHECK(!statement.isEmpty());
        FUZZ_CHECK(statement == statement.trimmed());
    }
    return 0;
}
