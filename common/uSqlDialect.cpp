// The SQL dialect layer: rewrites of the original server's statement forms for SQLite
// and PostgreSQL. Only code pieces are touched; literals and quoted names pass unchanged.
#include "common/uSqlDialect.h"

#include <QDateTime>
#include <QRegularExpression>
#include <algorithm>

namespace {

// Decides whether a colon in NamedToPositional opens a bind name. Letters outside ASCII count too,
// but a digit does not, so ":3" stays plain text.
bool IsNameStart(QChar c)
{
    return c.isLetter() || c == u'_';
}

// Digits, $ and # may continue a name though they cannot begin one. TranslateNextVal uses this to
// notice that a match began in the middle of a longer name.
bool IsNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'#';
}

// One pending replacement. Start and Length count in the untouched input text, and a Length of 0
// inserts Text without removing anything.
struct TEdit {
    int Start;
    int Length;
    QString Text;
};

// Works from the back of the text to the front, because each position refers to the original: with
// edits at 7 and 20, changing the one at 20 first leaves position 7 valid. The edits must not
// overlap.
QString ApplyEdits(QString sql, std::vector<TEdit> edits)
{
    std::sort(edits.begin(), edits.end(), [](const TEdit& a, const TEdit& b) { return a.Start > b.Start; });
    for (const TEdit& e : edits)
        sql.replace(e.Start, e.Length, e.Text);
    return sql;
}

// Index of the span that holds position pos, or -1.
int SpanAt(const QList<TSqlSpan>& spans, int pos)
{
    for (int i = 0; i < spans.size(); ++i)
        if (pos >= spans[i].Start && pos < spans[i].Start + spans[i].Length)
            return i;
    return -1;
}

// False inside literals, quoted names and comments, and also for a position outside the text,
// where SpanAt gives -1.
bool InCode(const QList<TSqlSpan>& spans, int pos)
{
    const int i = SpanAt(spans, pos);
    return i >= 0 && spans[i].Kind == skCode;
}

// The value of a '...' literal span (doubled quotes made single).
QString LiteralValue(const QString& sql, const TSqlSpan& s)
{
    // Drops one character at each end, so the literal must be closed. That holds for spans from
    // ParseCallArgs, since a comma or ")" in code follows them. 'it''s' gives it's.
    QString v = sql.mid(s.Start + 1, s.Length - 2);
    v.replace(QStringLiteral("''"), QStringLiteral("'"));
    return v;
}

// One argument of a call: its text range, and the literal span when it is nothing but one literal.
struct TArg {
    int Start;
    int End;
    int LiteralSpan = -1;
};

// Finds the arguments of a call whose "(" stands at open; returns the position of its ")" or -1.
int ParseCallArgs(const QString& sql, const QList<TSqlSpan>& spans, int open, QList<TArg>& args)
{
    // The "(" at open is itself counted by the loop and raises depth to 1, so depth 1 means
    // directly inside this call and deeper levels belong to nested calls.
    int depth = 0;
    int argStart = open + 1;
    int pos = open;
    int spanIndex = SpanAt(spans, open);
    // Closes the argument that runs from argStart up to end and moves argStart past the comma. A
    // call with empty parentheses still yields one argument, an empty one without a literal.
    auto finishArg = [&](int end) {
        TArg a{argStart, end};
        // An argument that is one literal with only blanks around it.
        int literal = -1;
        bool other = false;
        for (int i = 0; i < spans.size(); ++i) {
            const TSqlSpan& s = spans[i];
            if (s.Start + s.Length <= argStart || s.Start >= end)
                continue;
            // Only the first literal is taken here. A second one in the same argument falls
            // through to the last branch and sets other, as a comment or a quoted name does.
            if (s.Kind == skString && s.Start >= argStart && s.Start + s.Length <= end && literal < 0)
                literal = i;
            else if (s.Kind == skCode) {
                // A code span can reach beyond the argument on both sides, for instance over the
                // comma and into the next one, so only the part within the argument is tested for
                // text.
                const int from = std::max(s.Start, argStart), to = std::min(s.Start + s.Length, end);
                if (!sql.mid(from, to - from).trimmed().isEmpty())
                    other = true;
            } else
                other = true;
        }
        if (!other)
            a.LiteralSpan = literal;
        args.append(a);
        argStart = end + 1;
    };
    // Skipping everything but code keeps commas and parentheses in literals from counting:
    // to_date('1,2', f(a, b)) has two arguments, as the first comma is in a literal and the last
    // one is at depth 2.
    for (; spanIndex >= 0 && spanIndex < spans.size(); ++spanIndex) {
        const TSqlSpan& s = spans[spanIndex];
        if (s.Kind != skCode)
            continue;
        // The max starts the first span at the opening parenthesis and each later code span at its
        // own beginning, past the literal between them.
        for (pos = std::max(pos, s.Start); pos < s.Start + s.Length; ++pos) {
            const QChar c = sql[pos];
            if (c == u'(')
                ++depth;
            else if (c == u')') {
                if (--depth == 0) {
                    finishArg(pos);
                    return pos;
                }
            } else if (c == u',' && depth == 1)
                finishArg(pos);
        }
    }
    // The call is never closed. args may already hold some arguments, so callers must look at the
    // result before they use them.
    return -1;
}

// SEQ.NEXTVAL in code pieces.
void TranslateNextVal(const QString& sql, const QList<TSqlSpan>& spans, TDbBackend backend,
                      const std::function<QString(const QString&)>& nextVal, std::vector<TEdit>& edits)
{
    // Allows blanks around the dot and either case, so "Seq_A . NextVal" is found as well.
    static const QRegularExpression re(QStringLiteral("([A-Za-z_][A-Za-z0-9_$#]*)\\s*\\.\\s*nextval\\b"),
                                       QRegularExpression::CaseInsensitiveOption);
    for (const TSqlSpan& s : spans) {
        if (s.Kind != skCode)
            continue;
        const QString code = sql.mid(s.Start, s.Length);
        auto it = re.globalMatch(code);
        while (it.hasNext()) {
            const auto m = it.next();
            const int at = m.capturedStart(0);
            // The pattern knows ASCII letters only. Without this test a name that begins with
            // another letter or a digit would be cut, and its tail rewritten as if it were the
            // sequence.
            if (at > 0 && IsNameChar(code[at - 1]))
                continue;
            const QString name = m.captured(1).toUpper();
            // PostgreSQL folds the unquoted name inside nextval('...') to lower case, just as it
            // does in CREATE SEQUENCE, so the upper case here still finds the sequence. For SQLite
            // the callback supplies the text while the statement is being translated.
            QString text;
            if (backend == dbPostgreSQL)
                text = QStringLiteral("nextval('%1')").arg(name);
            else
                text = nextVal(name);
            // The match position counts from the start of the code piece, so s.Start is added to
            // get the position in the whole statement.
            edits.push_back({s.Start + at, int(m.capturedLength(0)), text});
        }
    }
}

// to_date(...) calls in code pieces.
void TranslateToDate(const QString& sql, const QList<TSqlSpan>& spans, TDbBackend backend,
                     std::vector<TEdit>& edits)
{
    static const QRegularExpression re(QStringLiteral("\\bto_date\\s*\\("),
                                       QRegularExpression::CaseInsensitiveOption);
    // Searches the whole statement, so positions need no shifting, and InCode then drops hits in
    // literals and comments. Each match ends at its "(", so a to_date nested in the arguments is
    // found in turn.
    auto it = re.globalMatch(sql);
    while (it.hasNext()) {
        const auto m = it.next();
        const int at = int(m.capturedStart(0));
        if (!InCode(spans, at))
            continue;
        const int open = int(m.capturedEnd(0)) - 1;
        QList<TArg> args;
        const int close = ParseCallArgs(sql, spans, open, args);
        if (close < 0)
            continue;
        // Two literals can be worked out here: to_date('31.12.2024 08:15', 'dd.mm.yyyy hh24:mi')
        // becomes '2024-12-31 08:15:00', with TIMESTAMP in front for PostgreSQL. If
        // OracleToDateText does not know the format, the call is handled like one with computed
        // arguments.
        if (args.size() == 2 && args[0].LiteralSpan >= 0 && args[1].LiteralSpan >= 0) {
            QString iso;
            if (OracleToDateText(LiteralValue(sql, spans[args[0].LiteralSpan]),
                                 LiteralValue(sql, spans[args[1].LiteralSpan]), iso)) {
                const QString lit = backend == dbPostgreSQL ? QStringLiteral("TIMESTAMP '%1'").arg(iso)
                                                            : QStringLiteral("'%1'").arg(iso);
                // The length runs from the function name through the closing parenthesis, so the
                // whole call is replaced.
                edits.push_back({at, close + 1 - at, lit});
                continue;
            }
        }
        // Not two literals: SQLite has a to_date function of its own; PostgreSQL's to_date
        // drops the time, its to_timestamp keeps it.
        if (backend == dbPostgreSQL) {
            // Two separate edits leave the arguments alone, so a nested to_date or NEXTVAL between
            // them can have its own edit. The cast is needed because to_timestamp returns a value
            // with time zone.
            edits.push_back({at, open - at, QStringLiteral("to_timestamp")});
            edits.push_back({close + 1, 0, QStringLiteral("::timestamp")});
        }
    }
}

// CREATE SEQUENCE / DROP SEQUENCE as whole statements.
bool TranslateSequenceDdl(const QString& sql, TDbBackend backend, QString& out)
{
    // Anchored at both ends and matching across line breaks, so the options may stand on several
    // lines. Any other statement makes the function return false with out unchanged.
    static const QRegularExpression create(
        QStringLiteral("^\\s*create\\s+sequence\\s+([A-Za-z_][A-Za-z0-9_$#]*)(.*)$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression drop(
        QStringLiteral("^\\s*drop\\s+sequence\\s+([A-Za-z_][A-Za-z0-9_$#]*)\\s*;?\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    if (const auto m = create.match(sql); m.hasMatch()) {
        const QString name = m.captured(1).toUpper();
        QString options = m.captured(2);
        if (backend == dbPostgreSQL) {
            // The original's options that PostgreSQL spells otherwise or lacks.
            options.replace(QRegularExpression(QStringLiteral("\\bnocycle\\b"),
                                               QRegularExpression::CaseInsensitiveOption),
                            QStringLiteral("NO CYCLE"));
            options.replace(QRegularExpression(QStringLiteral("\\b(nocache|noorder|order)\\b"),
                                               QRegularExpression::CaseInsensitiveOption),
                            QString());
            options.replace(QRegularExpression(QStringLiteral("\\bnominvalue\\b"),
                                               QRegularExpression::CaseInsensitiveOption),
                            QStringLiteral("NO MINVALUE"));
            options.replace(QRegularExpression(QStringLiteral("\\bnomaxvalue\\b"),
                                               QRegularExpression::CaseInsensitiveOption),
                            QStringLiteral("NO MAXVALUE"));
            // Closes the gaps left by removed words: "START WITH 5 NOCACHE NOCYCLE" ends as "START
            // WITH 5 NO CYCLE".
            options = options.simplified();
            out = QStringLiteral("CREATE SEQUENCE %1%2")
                      .arg(name, options.isEmpty() ? QString() : u' ' + options);
            return true;
        }
        // SQLite gets a row in a table instead of a sequence object. Of the options only START
        // WITH and INCREMENT BY are read, each 1 when absent.
        qint64 start = 1, increment = 1;
        static const QRegularExpression startRe(QStringLiteral("\\bstart\\s+with\\s+(-?\\d+)"),
                                                QRegularExpression::CaseInsensitiveOption);
        static const QRegularExpression incRe(QStringLiteral("\\bincrement\\s+by\\s+(-?\\d+)"),
                                              QRegularExpression::CaseInsensitiveOption);
        if (const auto s = startRe.match(options); s.hasMatch())
            start = s.captured(1).toLongLong();
        if (const auto i = incRe.match(options); i.hasMatch())
            increment = i.captured(1).toLongLong();
        // VALUE is stored one step before the start, so adding INCREMENT once gives the start
        // value: START WITH 100 INCREMENT BY 10 stores 90, and the defaults store 0. The name
        // cannot contain a percent sign, so the later arg calls fill only the number places.
        out = QStringLiteral("INSERT INTO %1 (NAME, VALUE, INCREMENT) VALUES ('%2', %3, %4)")
                  .arg(QLatin1String(SequenceTableName), name)
                  .arg(start - increment)
                  .arg(increment);
        return true;
    }
    // The pattern accepts a closing semicolon but does not capture it, so it is missing from the
    // statement built here.
    if (const auto m = drop.match(sql); m.hasMatch()) {
        const QString name = m.captured(1).toUpper();
        out = backend == dbPostgreSQL ? QStringLiteral("DROP SEQUENCE %1").arg(name)
                                      : QStringLiteral("DELETE FROM %1 WHERE NAME = '%2'")
                                            .arg(QLatin1String(SequenceTableName), name);
        return true;
    }
    return false;
}

} // namespace

// Accepts ASCII names only, by the same pattern the sequence rewrites use. Empty text, a leading
// digit, quotes and dotted names such as A.B are refused.
bool IsSqlName(const QString& name)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_$#]*$"));
    return re.match(name).hasMatch();
}

// The spans come in text order and cover the input without gaps or overlaps, so joining them gives
// the text back, which NamedToPositional relies on. Empty input gives an empty list.
QList<TSqlSpan> SplitSqlSpans(const QString& sql)
{
    QList<TSqlSpan> spans;
    const int n = int(sql.size());
    int codeStart = 0;
    int i = 0;
    // Called before each literal, quoted name or comment and once at the end. Nothing is added
    // when two such pieces touch, so there are no empty code spans.
    auto flushCode = [&](int end) {
        if (end > codeStart)
            spans.append({skCode, codeStart, end - codeStart});
    };
    while (i < n) {
        const QChar c = sql[i];
        if (c == u'\'' || c == u'"') {
            flushCode(i);
            int j = i + 1;
            while (j < n) {
                if (sql[j] == c) {
                    // A doubled quote stands for one quote character and does not end the piece,
                    // so 'it''s' stays a single span.
                    if (j + 1 < n && sql[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            // Without a closing quote j stops at n, and the min keeps the span within the text.
            // Such a piece runs to the end of the statement.
            const int end = std::min(j + 1, n);
            spans.append({c == u'\'' ? skString : skQuotedName, i, end - i});
            i = codeStart = end;
        } else if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
            flushCode(i);
            int j = int(sql.indexOf(u'\n', i));
            // The line break is left to the next code span, so it still separates words there.
            const int end = j < 0 ? n : j;
            spans.append({skComment, i, end - i});
            i = codeStart = end;
        } else if (c == u'/' && i + 1 < n && sql[i + 1] == u'*') {
            flushCode(i);
            int j = int(sql.indexOf(QStringLiteral("*/"), i + 2));
            const int end = j < 0 ? n : j + 2;
            spans.append({skComment, i, end - i});
            i = codeStart = end;
        } else
            ++i;
    }
    flushCode(n);
    return spans;
}

// Walks format and value side by side. On failure isoText is left unchanged, and the caller then
// keeps the call in the SQL.
bool OracleToDateText(const QString& value, const QString& format, QString& isoText)
{
    // Parts the format does not mention keep these values: '08:15' with 'hh24:mi' gives 1899-12-30
    // 08:15:00.
    int year = 1899, month = 12, day = 30, hour = 0, minute = 0, second = 0;
    bool hasDate = false;
    const QString f = format.toLower();
    const QString t = value.trimmed();
    int fi = 0, ti = 0;
    // Takes up to maxDigits digits but is content with fewer, so '1.2.2024' fits 'dd.mm.yyyy'. It
    // fails when no digit stands at the current place.
    auto readNumber = [&](int maxDigits, int& out) {
        int digits = 0, n = 0;
        while (ti < t.size() && digits < maxDigits && t[ti].isDigit()) {
            n = n * 10 + t[ti].digitValue();
            ++ti;
            ++digits;
        }
        out = n;
        return digits > 0;
    };
    while (fi < f.size()) {
        if (f.mid(fi, 4) == QLatin1String("yyyy")) {
            if (!readNumber(4, year))
                return false;
            hasDate = true;
            // The longer word must be tested before "hh", which would otherwise take its first two
            // letters and leave "24" to be refused as an unknown word.
            fi += 4;
        } else if (f.mid(fi, 4) == QLatin1String("hh24")) {
            if (!readNumber(2, hour))
                return false;
            fi += 4;
        } else if (f.mid(fi, 2) == QLatin1String("hh")) {
            if (!readNumber(2, hour))
                return false;
            fi += 2;
        } else if (f.mid(fi, 2) == QLatin1String("mm")) {
            if (!readNumber(2, month))
                return false;
            hasDate = true;
            fi += 2;
        } else if (f.mid(fi, 2) == QLatin1String("dd")) {
            if (!readNumber(2, day))
                return false;
            hasDate = true;
            fi += 2;
        } else if (f.mid(fi, 2) == QLatin1String("mi")) {
            if (!readNumber(2, minute))
                return false;
            fi += 2;
        } else if (f.mid(fi, 2) == QLatin1String("ss")) {
            if (!readNumber(2, second))
                return false;
            fi += 2;
        } else if (f[fi].isLetterOrNumber()) {
            return false; // a format word we do not know
        } else {
            // Punctuation matches any one punctuation character, or nothing at the end.
            if (ti < t.size()) {
                if (t[ti].isLetterOrNumber())
                    return false;
                ++ti;
            }
            ++fi;
        }
    }
    // Text left over after the format is used up makes the conversion fail, so a time in the value
    // is not silently dropped by a format with only a date.
    if (ti != t.size())
        return false;
    const QDate d(year, month, day);
    const QTime tm(hour, minute, second);
    if (!d.isValid() || !tm.isValid() || (hasDate && year < 1))
        return false;
    isoText = IsoDateTimeText(QDateTime(d, tm));
    return true;
}

// Fraction digits are dropped. The fields run from year to second with fixed widths, so for
// four-digit years the text sorts in time order, which suits the TEXT columns MapOracleType gives
// SQLite for dates.
QString IsoDateTimeText(const QDateTime& dt)
{
    return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString TranslateStatement(const QString& sql, TDbBackend backend,
                           const std::function<QString(const QString&)>& nextVal)
{
    // One pass to find out whether anything needs a rewrite; most statements need none.
    bool hasNextVal = false, hasToDate = false;
    const QChar* p = sql.constData();
    const qsizetype n = sql.size();
    // Compares at position i with a word given in lower case, folding only A to Z and stopping at
    // the end of the text.
    auto at = [&](qsizetype i, const char* word) {
        for (qsizetype k = 0; word[k]; ++k) {
            if (i + k >= n)
                return false;
            char16_t c = p[i + k].unicode();
            if (c >= u'A' && c <= u'Z')
                c += 32;
            if (c != char16_t(word[k]))
                return false;
        }
        return true;
    };
    // Setting bit 0x20 turns an ASCII capital into its small letter, a cheap first test before the
    // full comparison. A hit inside a literal only costs the slower path, since the rewrites check
    // the spans themselves.
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = p[i].unicode() | 0x20;
        if (c == u'n' && !hasNextVal)
            hasNextVal = at(i, "nextval");
        else if (c == u't' && !hasToDate)
            hasToDate = at(i, "to_date");
    }
    qsizetype first = 0;
    while (first < n && p[first].isSpace())
        ++first;
    // True for any CREATE or DROP, tables included. TranslateSequenceDdl makes the real decision,
    // and its result is returned without the other rewrites.
    const bool hasSequence = at(first, "create") || at(first, "drop");
    if (!hasNextVal && !hasToDate && !hasSequence)
        return sql;
    QString out;
    if (hasSequence && TranslateSequenceDdl(sql, backend, out))
        return out;
    // Both rewrites below read the same unchanged text and spans and only collect edits, so their
    // positions can be applied together. They cannot overlap: a to_date replaced whole holds
    // nothing but two literals.
    const QList<TSqlSpan> spans = SplitSqlSpans(sql);
    std::vector<TEdit> edits;
    if (hasNextVal)
        TranslateNextVal(sql, spans, backend, nextVal, edits);
    if (hasToDate)
        TranslateToDate(sql, spans, backend, edits);
    return ApplyEdits(sql, std::move(edits));
}

QString MapOracleType(const QString& dataType, TDbBackend backend)
{
    // The type word is matched as short as possible, so "VARCHAR2(50 CHAR) NOT NULL" splits into
    // VARCHAR2, "50 CHAR" and "NOT NULL". The result is varchar(50) NOT NULL for PostgreSQL and
    // TEXT NOT NULL for SQLite.
    static const QRegularExpression re(
        QStringLiteral("^\\s*([A-Za-z][A-Za-z0-9_ ]*?)\\s*(\\(([^)]*)\\))?(\\s.*)?$"),
        QRegularExpression::DotMatchesEverythingOption);
    const auto m = re.match(dataType);
    if (!m.hasMatch())
        return dataType;
    QString word = m.captured(1).toUpper().simplified();
    const QString args = m.captured(3);
    const QString rest = m.captured(4);
    // The length of VARCHAR2(50 CHAR) or VARCHAR2(50 BYTE).
    QString length = args.trimmed();
    length.remove(
        QRegularExpression(QStringLiteral("\\s*(CHAR|BYTE)$"), QRegularExpression::CaseInsensitiveOption));
    const bool pg = backend == dbPostgreSQL;
    QString mapped;
    if (word == QLatin1String("VARCHAR2") || word == QLatin1String("NVARCHAR2") ||
        word == QLatin1String("VARCHAR")) {
        mapped =
            pg ? (length.isEmpty() ? QStringLiteral("varchar") : QStringLiteral("varchar(%1)").arg(length))
               : QStringLiteral("TEXT");
    } else if (word == QLatin1String("CHAR") || word == QLatin1String("NCHAR")) {
        mapped = pg ? (length.isEmpty() ? QStringLiteral("char(1)") : QStringLiteral("char(%1)").arg(length))
                    : QStringLiteral("TEXT");
    } else if (word == QLatin1String("NUMBER") || word == QLatin1String("NUMERIC") ||
               word == QLatin1String("DECIMAL")) {
        const QStringList ps = length.split(u',');
        const int precision = ps.value(0).trimmed().toInt();
        const int scale = ps.size() > 1 ? ps[1].trimmed().toInt() : 0;
        // Must come before the scale test: a plain NUMBER also has scale 0 here, and as an integer
        // column it would lose its decimals. NUMBER(9) becomes integer in PostgreSQL, as nine
        // digits fit 32 bits, NUMBER(10) bigint and NUMBER(10,2) numeric(10,2).
        if (length.isEmpty())
            mapped = pg ? QStringLiteral("numeric") : QStringLiteral("NUMERIC");
        else if (scale == 0)
            mapped = pg ? (precision <= 9 ? QStringLiteral("integer") : QStringLiteral("bigint"))
                        : QStringLiteral("INTEGER");
        else
            mapped =
                pg ? QStringLiteral("numeric(%1,%2)").arg(precision).arg(scale) : QStringLiteral("NUMERIC");
    } else if (word == QLatin1String("INTEGER") || word == QLatin1String("INT") ||
               word == QLatin1String("SMALLINT")) {
        mapped = pg ? QStringLiteral("integer") : QStringLiteral("INTEGER");
    } else if (word == QLatin1String("FLOAT") || word == QLatin1String("BINARY_DOUBLE") ||
               word == QLatin1String("BINARY_FLOAT") || word == QLatin1String("REAL") ||
               word == QLatin1String("DOUBLE PRECISION")) {
        mapped = pg ? QStringLiteral("double precision") : QStringLiteral("REAL");
    } else if (word == QLatin1String("DATE") || word == QLatin1String("TIMESTAMP")) {
        // The original server's DATE carries a time of day, so PostgreSQL gets timestamp, as its
        // own date type would drop the time.
        mapped = pg ? QStringLiteral("timestamp") : QStringLiteral("TEXT");
    } else if (word == QLatin1String("CLOB") || word == QLatin1String("NCLOB") ||
               word == QLatin1String("LONG")) {
        mapped = pg ? QStringLiteral("text") : QStringLiteral("TEXT");
    } else if (word == QLatin1String("BLOB") || word == QLatin1String("RAW") ||
               word == QLatin1String("LONG RAW")) {
        mapped = pg ? QStringLiteral("bytea") : QStringLiteral("BLOB");
    } else {
        // An unlisted type passes through with its arguments and whatever follows, only trimmed.
        return dataType.trimmed();
    }
    return rest.trimmed().isEmpty() ? mapped : mapped + u' ' + rest.trimmed();
}

// Replaces :name with $1, $2 and so on, where names[0] belongs to $1. "a = :id AND b = :Qty OR c =
// :ID" becomes "a = $1 AND b = $2 OR c = $1", with id and Qty in names. The caller has to bind the
// values in that order.
QString NamedToPositional(const QString& sql, QStringList& names)
{
    // Cleared before the early return, so a statement without binds does not keep the names of an
    // earlier one.
    names.clear();
    if (!sql.contains(u':'))
        return sql;
    const QList<TSqlSpan> spans = SplitSqlSpans(sql);
    QString out;
    out.reserve(sql.size());
    for (const TSqlSpan& s : spans) {
        if (s.Kind != skCode) {
            out += QStringView(sql).mid(s.Start, s.Length);
            continue;
        }
        const int end = s.Start + s.Length;
        for (int i = s.Start; i < end; ++i) {
            const QChar c = sql[i];
            // A double colon is a PostgreSQL cast, such as the ::timestamp added by
            // TranslateToDate. Both colons are copied at once, or the second would turn the type
            // into a bind name.
            if (c == u':' && i + 1 < end && sql[i + 1] == u':') {
                out += QStringLiteral("::");
                ++i;
                continue;
            }
            if (c == u':' && i + 1 < end && IsNameStart(sql[i + 1])) {
                int j = i + 1;
                while (j < end && (sql[j].isLetterOrNumber() || sql[j] == u'_'))
                    ++j;
                const QString name = sql.mid(i + 1, j - i - 1);
                int index = -1;
                // A repeated name, in whatever case, reuses its number, so its value is bound once
                // and the first spelling is the one kept.
                for (int k = 0; k < names.size(); ++k)
                    if (names[k].compare(name, Qt::CaseInsensitive) == 0)
                        index = k;
                if (index < 0) {
                    names.append(name);
                    index = int(names.size()) - 1;
                }
                out += u'$' + QString::number(index + 1);
                // Stops on the last character of the name because the loop's own step moves on to
                // the one after it.
                i = j - 1;
                continue;
            }
            out += c;
        }
    }
    return out;
}
