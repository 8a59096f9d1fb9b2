/*
 * Pulls the string literals out of C++ text, keeps those that read as SQL and lists the tables
 * they name. ScanSqlTables walks a source tree and gives each file's text to SourceStringLiterals;
 * the joined literals must pass LooksLikeSql before SqlTableNames reads them. The scan works by
 * patterns and character loops rather than by parsing C++ or SQL, and keeps no state from one file
 * to the next. Within a statement, the helpers share a position that ReadWord moves forward.
 */
#include "tests/database/SqlTableScan.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

namespace {

bool IsIdentStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_');
}

// Dots and dollar signs count after the first character, so a qualified name or V$NLS_PARAMETERS
// comes out as one word.
bool IsIdentChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$') || c == QLatin1Char('.');
}

// Words that end a table list or stand where an alias would.
bool IsClauseWord(const QString& word)
{
    // Without this list the WHERE in "from zaak where" would be taken for an alias of zaak.
    static const QStringList words = {
        "WHERE",  "ORDER", "GROUP", "HAVING", "JOIN",    "INNER", "LEFT",    "RIGHT", "OUTER", "FULL",
        "CROSS",  "ON",    "UNION", "SET",    "VALUES",  "LIMIT", "AND",     "OR",    "AS",    "FOR",
        "SELECT", "INTO",  "MINUS", "EXCEPT", "CONNECT", "START", "NATURAL", "USING", "WITH"};
    return words.contains(word.toUpper());
}

// Reads the word at pos (advancing pos); empty when there is none.
QString ReadWord(const QString& s, int& pos)
{
    while (pos < s.size() && s[pos].isSpace())
        ++pos;
    const int start = pos;
    // The sign stays on the returned word, because AddName recognises a placeholder by it and
    // drops it.
    if (pos < s.size() && (s[pos] == QLatin1Char('%') || s[pos] == QLatin1Char(':'))) {
        // A placeholder: %s, %d, %1, :name.
        ++pos;
        while (pos < s.size() && (s[pos].isLetterOrNumber() || s[pos] == QLatin1Char('_')))
            ++pos;
        return s.mid(start, pos - start);
    }
    // Any other character, such as a bracket, quote or digit, leaves pos at start and gives the
    // empty word that ends a table list.
    if (pos < s.size() && IsIdentStart(s[pos])) {
        while (pos < s.size() && IsIdentChar(s[pos]))
            ++pos;
    }
    return s.mid(start, pos - start);
}

// Expects pos directly behind the word. The caller sets list for JOIN as well as FROM; after INTO
// a bracket opens the column list, so "insert into gebied(gebiedid)" must still give gebied.
void AddName(QStringList& names, const QString& word, const QString& s, int pos, bool list)
{
    if (word.isEmpty() || word.startsWith(QLatin1Char('%')) || word.startsWith(QLatin1Char(':')))
        return;
    // A function in the FROM position (pragma_table_info(...)) is no table.
    if (list && pos < s.size() && s[pos] == QLatin1Char('('))
        return;
    names << word;
}

} // namespace

std::vector<std::pair<int, QString>> SourceStringLiterals(const QString& source)
{
    std::vector<std::pair<int, QString>> literals;
    int line = 1;
    int i = 0;
    const int n = source.size();
    bool joinNext = false; // the last token was a literal, with only blanks since
    // A joined literal keeps the line of its first part, so a statement spread over several lines
    // is reported where it begins.
    auto add = [&](int startLine, const QString& text) {
        if (joinNext && !literals.empty())
            literals.back().second += text;
        else
            literals.emplace_back(startLine, text);
        joinNext = true;
    };
    while (i < n) {
        const QChar c = source[i];
        // Neither line ends nor comments clear joinNext, so literals on successive lines become
        // one text.
        if (c == QLatin1Char('\n')) {
            ++line;
            ++i;
        } else if (c.isSpace()) {
            ++i;
        } else if (c == QLatin1Char('/') && i + 1 < n && source[i + 1] == QLatin1Char('/')) {
            // Stops on the line end itself, so that the branch above counts it.
            while (i < n && source[i] != QLatin1Char('\n'))
                ++i;
        } else if (c == QLatin1Char('/') && i + 1 < n && source[i + 1] == QLatin1Char('*')) {
            i += 2;
            while (i + 1 < n && !(source[i] == QLatin1Char('*') && source[i + 1] == QLatin1Char('/'))) {
                if (source[i] == QLatin1Char('\n'))
                    ++line;
                ++i;
            }
            i += 2;
        } else if (c == QLatin1Char('R') && i + 1 < n && source[i + 1] == QLatin1Char('"')) {
            // In R"x(text)x" the delimiter is x, so the literal ends only at )x" and quotes or
            // brackets inside it are plain text.
            const int open = source.indexOf(QLatin1Char('('), i + 2);
            const QString delimiter = source.mid(i + 2, open - i - 2);
            const QString close = QLatin1Char(')') + delimiter + QLatin1Char('"');
            const int end = source.indexOf(close, open);
            // Without an opening bracket or an end the rest cannot be split, so the scan stops
            // with the literals found so far.
            if (open < 0 || end < 0)
                break;
            const QString text = source.mid(open + 1, end - open - 1);
            add(line, text);
            // Counted after add, which needs the line where the literal starts.
            line += text.count(QLatin1Char('\n'));
            i = end + close.size();
        } else if (c == QLatin1Char('"')) {
            const int startLine = line;
            QString text;
            ++i;
            while (i < n && source[i] != QLatin1Char('"')) {
                // The pair is taken together, or the quote in \" would end the literal early.
                if (source[i] == QLatin1Char('\\') && i + 1 < n) {
                    const QChar e = source[i + 1];
                    text += e == QLatin1Char('n') ? QChar(QLatin1Char('\n')) : e;
                    i += 2;
                } else {
                    text += source[i++];
                }
            }
            ++i;
            add(startLine, text);
        } else if (c == QLatin1Char('\'')) {
            // A character literal such as '"' must not open a string.
            ++i;
            while (i < n && source[i] != QLatin1Char('\'')) {
                if (source[i] == QLatin1Char('\\'))
                    ++i;
                ++i;
            }
            ++i;
            joinNext = false;
        } else {
            // u8"..", u"..", L".." prefixes keep the join; anything else ends it.
            const bool prefix = (c == QLatin1Char('u') || c == QLatin1Char('L') || c == QLatin1Char('8')) &&
                                i + 1 < n &&
                                (source[i + 1] == QLatin1Char('"') || source[i + 1] == QLatin1Char('8'));
            // In u8"..." the u is followed by 8 and the 8 by a quote, so both pass. A comma or
            // bracket ends the join, which keeps the arguments of a call apart.
            if (!prefix)
                joinNext = false;
            ++i;
        }
    }
    return literals;
}

bool LooksLikeSql(const QString& text)
{
    // Anchored at the start, so "Could not read from file %s" fails. UPDATE needs SET after one
    // word, which rejects "Update %s niet gelukt". The dot also matches line ends, so SELECT and
    // FROM may be on different lines.
    static const QRegularExpression statement(
        QStringLiteral(
            R"(^\s*(select\b.*\bfrom\b|insert\s+into\b|update\s+\S+\s+set\b|delete\s+from\b)|^\s*from\s)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    return statement.match(text).hasMatch();
}

QStringList SqlTableNames(const QString& statement)
{
    QStringList names;
    static const QRegularExpression keyword(QStringLiteral(R"(\b(from|join|into|update)\s)"),
                                            QRegularExpression::CaseInsensitiveOption);
    auto it = keyword.globalMatch(statement);
    while (it.hasNext()) {
        const auto m = it.next();
        int pos = m.capturedEnd(1);
        // Only FROM is followed by a comma list; source adds JOIN, where a function may also stand
        // in place of a table.
        const bool list = m.captured(1).compare(QLatin1String("from"), Qt::CaseInsensitive) == 0;
        const bool source = list || m.captured(1).compare(QLatin1String("join"), Qt::CaseInsensitive) == 0;
        // For "from bedrijf b, subject s where" the first round reads bedrijf, alias b and the
        // comma; the second reads subject and alias s, finds no comma and stops.
        while (true) {
            QString word = ReadWord(statement, pos);
            AddName(names, word, statement, pos, source);
            // In "from (select subjectnr from zaak) x" the bracket gives an empty word; the inner
            // FROM is a keyword match of its own and yields zaak.
            if (!list || word.isEmpty())
                break;
            // An alias, then a comma for the next table of the list.
            int p = pos;
            const QString alias = ReadWord(statement, p);
            // The look ahead is done on p, so a clause word is left unread and pos stays behind
            // the table name.
            if (!alias.isEmpty() && !IsClauseWord(alias) && !alias.startsWith(QLatin1Char('%')))
                pos = p;
            while (pos < statement.size() && statement[pos].isSpace())
                ++pos;
            if (pos < statement.size() && statement[pos] == QLatin1Char(','))
                ++pos;
            else
                break;
        }
    }
    return names;
}

std::vector<TSqlTableUse> ScanSqlTables(const QString& root, const QStringList& skipFolders)
{
    std::vector<TSqlTableUse> uses;
    QDirIterator files(root, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        // Assumes root has no trailing slash: with root "/src", "/src/desk/a.cpp" becomes
        // "desk/a.cpp".
        const QString relative = path.mid(root.size() + 1);
        const QString top = relative.section(QLatin1Char('/'), 0, 0);
        // Only the first part of the path is tested, so a folder named tests deeper in the tree is
        // still scanned.
        if (skipFolders.contains(top) || top.startsWith(QLatin1String("build")) ||
            top.startsWith(QLatin1Char('.')))
            continue;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString source = QString::fromUtf8(file.readAll());
        for (const auto& [line, text] : SourceStringLiterals(source)) {
            if (!LooksLikeSql(text))
                continue;
            // One entry for each name, repeats included, all carrying the whole literal and its
            // starting line.
            for (const QString& table : SqlTableNames(text))
                uses.push_back({relative, line, table, text});
        }
    }
    return uses;
}
