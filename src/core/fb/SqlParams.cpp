/*
 * Scans statement text one character at a time and treats quoted strings and comments as opaque
 * through skipLiteral. parseParams uses this to rewrite ":name" and "?name" markers to a bare "?"
 * and record their names, and splitScript uses it to cut a script at semicolons. Both share the
 * same skip rule, so a colon, question mark or semicolon inside a literal or comment is never
 * taken as syntax.
 */
#include "SqlParams.h"

namespace fb {

namespace {

bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$';
}

// Length of the quoted text or comment starting at i, or 0 when none starts there.
qsizetype skipLiteral(const QString &s, qsizetype i)
{
    const qsizetype n = s.size();
    const QChar c = s[i];
    // A quote of either kind opens a literal that ends at the next lone quote of that same kind;
    // an unclosed literal runs to the end of the text, so nothing after it is scanned.
    if (c == u'\'' || c == u'"') {
        qsizetype j = i + 1;
        while (j < n) {
            if (s[j] == c) {
                if (j + 1 < n && s[j + 1] == c) { // doubled quote inside the literal
                    // In 'it''s' the pair '' is stepped over together, so the literal ends only at
                    // the final quote.
                    j += 2;
                    continue;
                }
                return j + 1 - i;
            }
            ++j;
        }
        return n - i;
    }
    if (c == u'-' && i + 1 < n && s[i + 1] == u'-') {
        // A line comment stops before its newline, which is then copied as ordinary text.
        const qsizetype end = s.indexOf(u'\n', i);
        return (end < 0 ? n : end) - i;
    }
    if (c == u'/' && i + 1 < n && s[i + 1] == u'*') {
        const qsizetype end = s.indexOf(QStringLiteral("*/"), i + 2);
        return (end < 0 ? n : end + 2) - i;
    }
    return 0;
}

} // namespace

ParsedSql parseParams(const QString &sql)
{
    ParsedSql result;
    QString out;
    out.reserve(sql.size());
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n) {
        if (const qsizetype skip = skipLiteral(sql, i)) {
            out += QStringView(sql).mid(i, skip);
            i += skip;
            continue;
        }
        const QChar c = sql[i];
        // Only a name character after ":" or "?" makes a marker, so "::" or ": x" is copied
        // unchanged; "a = :Id and b = ?" gives text "a = ? and b = ?" and names {"id", ""}.
        if ((c == u':' || c == u'?') && i + 1 < n && isNameChar(sql[i + 1])) {
            qsizetype j = i + 1;
            while (j < n && isNameChar(sql[j]))
                ++j;
            result.names.push_back(sql.mid(i + 1, j - i - 1).toLower());
            out += u'?';
            i = j;
            continue;
        }
        // A bare "?" still takes a position, with an empty name, so names stays aligned with the
        // markers the server counts.
        if (c == u'?')
            result.names.push_back(QString());
        out += c;
        ++i;
    }
    result.text = out.toUtf8();
    return result;
}

std::vector<QString> splitScript(const QString &script)
{
    std::vector<QString> statements;
    QString current;
    const qsizetype n = script.size();
    qsizetype i = 0;
    auto flush = [&] {
        const QString text = current.trimmed();
        if (!text.isEmpty())
            statements.push_back(text);
        current.clear();
    };
    while (i < n) {
        if (const qsizetype skip = skipLiteral(script, i)) {
            // Comments are dropped; quoted text is kept.
            const QChar c = script[i];
            if (c == u'\'' || c == u'"')
                current += QStringView(script).mid(i, skip);
            else
                current += u' ';
            i += skip;
            continue;
        }
        if (script[i] == u';') {
            flush();
            ++i;
            continue;
        }
        current += script[i];
        ++i;
    }
    // The last statement needs no closing ";"; empty or blank pieces, as between ";;", are
    // dropped.
    flush();
    return statements;
}

} // namespace fb
