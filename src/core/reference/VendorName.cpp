#include "VendorName.h"

#include <QStringList>

namespace vendorname {

namespace {

// Letters that carry no accent to take off but are written plainly as others.
QString plainLetter(QChar c)
{
    switch (c.unicode()) {
    case 0x00F8: // o with stroke
        return QStringLiteral("o");
    case 0x00E6: // ae
        return QStringLiteral("ae");
    case 0x0153: // oe
        return QStringLiteral("oe");
    case 0x0142: // l with stroke
        return QStringLiteral("l");
    case 0x0111: // d with stroke
    case 0x00F0: // eth
        return QStringLiteral("d");
    case 0x00FE: // thorn
        return QStringLiteral("th");
    case 0x0131: // dotless i
        return QStringLiteral("i");
    case 0x00DF: // sharp s (simple case folding keeps it)
    case 0x1E9E:
        return QStringLiteral("ss");
    default:
        return QString(c);
    }
}

// The name's words in small letters without accents, "&" a word of its own ("and").
QStringList words(const QString &name)
{
    // Compatibility decomposition parts letters from their accents (and spells out
    // ligatures such as "fi").
    const QString decomposed =
        name.toCaseFolded().normalized(QString::NormalizationForm_KD).toCaseFolded();
    QStringList result;
    QString word;
    auto endWord = [&] {
        if (!word.isEmpty())
            result << word;
        word.clear();
    };
    for (const QChar c : decomposed) {
        if (c.category() == QChar::Mark_NonSpacing || c.category() == QChar::Mark_Enclosing ||
            c.category() == QChar::Mark_SpacingCombining)
            continue;
        if (c == u'&') {
            endWord();
            result << QStringLiteral("and");
        } else if (c.isLetterOrNumber()) {
            word += plainLetter(c);
        } else if (c == u'\'' || c == u'\u2019' || c == u'.') {
            // "O'Brien" is one word, and so is "B.T.": the mark only breaks it up.
            continue;
        } else {
            endWord();
        }
    }
    endWord();
    return result;
}

bool isEnding(const QString &word)
{
    static const QStringList endings{QStringLiteral("ltd"), QStringLiteral("limited"),
                                     QStringLiteral("plc"), QStringLiteral("co"),
                                     QStringLiteral("company")};
    return endings.contains(word);
}

} // namespace

QString Fold(const QString &name)
{
    QStringList w = words(name);
    qsizetype keep = w.size();
    // "Smith & Co Ltd": Ltd, then Co, then the "and" that joined Co to the name.
    while (keep > 0 && isEnding(w[keep - 1])) {
        const bool company = w[keep - 1] == u"co" || w[keep - 1] == u"company";
        --keep;
        if (company && keep > 0 && w[keep - 1] == u"and")
            --keep;
    }
    if (keep > 0)
        w.resize(keep);
    return w.join(QString());
}

bool PossibleDuplicate(const QString &a, const QString &b)
{
    const QString folded = Fold(a);
    return !folded.isEmpty() && folded == Fold(b);
}

QString PossibleDuplicateText(const QString &existing)
{
    return QStringLiteral("Possible duplicate of %1").arg(existing);
}

} // namespace vendorname
