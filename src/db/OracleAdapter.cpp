#include "db/OracleAdapter.h"

#include "db/OuterJoin.h"
#include "db/SqlTokenizer.h"
#include "db/TokenWalk.h"

namespace kapro::sql {

namespace {

struct Context {
    QStringList& params;
    const TableLookup& isTable;
    Target target;
    bool postgres() const { return target == Target::Postgres; }
};

bool isSequenceOp(const Token& t) {
    return t.isWord("NEXTVAL") || t.isWord("CURRVAL");
}

// --- a || b || c -> kapro_concat(a, b, c) --------------------------------------------------------

std::size_t operandStart(const Tokens& t, std::size_t i) {
    if (t[i].isOp(")")) {
        const std::size_t open = matchBackward(t, i);
        if (open == npos)
            return i;
        const std::size_t p = prevSignificant(t, open);
        if (p != npos && (t[p].type == TokenType::Word || t[p].type == TokenType::Quoted) && !isKeyword(t[p]))
            return chainStart(t, p);
        return open;
    }
    if (t[i].isWord("END")) {
        const std::size_t c = matchCaseBackward(t, i);
        return c == npos ? i : c;
    }
    return chainStart(t, i);
}

std::size_t operandEnd(const Tokens& t, std::size_t i) {
    if (t[i].isOp("("))
        return matchForward(t, i);
    if (t[i].isWord("CASE"))
        return matchCaseForward(t, i);
    if (t[i].isOp("-") || t[i].isOp("+")) {
        const std::size_t n = nextSignificant(t, i);
        return n == npos ? i : operandEnd(t, n);
    }
    if (t[i].type == TokenType::Word || t[i].type == TokenType::Quoted) {
        const std::size_t e = chainEnd(t, i);
        const std::size_t n = nextSignificant(t, e);
        if (n != npos && t[n].isOp("(") && !isKeyword(t[i]))
            return matchForward(t, n);
        return e;
    }
    return i;
}

// The server's concat() skips NULLs as Oracle's || does; each operand goes through kapro_nls.texto(),
// which writes numbers and dates as the session does (decimal comma). A bare parameter is text.
void rewriteConcat(Tokens& t, bool postgres) {
    const QString open = postgres ? QStringLiteral("nullif(concat(") : QStringLiteral("kapro_concat(");
    const QString close = postgres ? QStringLiteral("), '')") : QStringLiteral(")");
    auto typed = [&](std::size_t first, std::size_t last) {
        if (!postgres)
            return;
        if (first == last && t[first].type == TokenType::Param)
            t[first].after += QStringLiteral("::text");
        t[first].before.prepend(QStringLiteral("kapro_nls.texto("));
        t[last].after += u')';
    };
    for (std::size_t k = 0; k < t.size(); ++k) {
        if (!t[k].isOp("||"))
            continue;
        const std::size_t left = prevSignificant(t, k);
        const std::size_t rightStart = nextSignificant(t, k);
        if (left == npos || rightStart == npos)
            continue; // the database reports the syntax error
        const std::size_t start = operandStart(t, left);
        typed(start, left);
        std::size_t end = k;
        std::size_t op = k;
        while (op != npos && t[op].isOp("||")) {
            t[op].text = QStringLiteral(",");
            const std::size_t r = nextSignificant(t, op);
            end = r == npos ? op : operandEnd(t, r);
            if (end == npos)
                return;
            typed(r, end);
            op = nextSignificant(t, end);
        }
        t[start].before.prepend(open);
        t[end].after += close;
        // chains inside the operands are wrapped as the scan reaches them
    }
}

// --- text functions: Oracle has no empty text -----------------------------------------------------

// A text function whose result is empty gives NULL in Oracle (TRIM('  '), SUBSTR past the end, LPAD to
// 0, TRANSLATE that removes everything), so LENGTH, NVL and IS NULL see NULL; the server gives ''.
// Runs before the concatenation rewrite, so its nullif is the innermost wrapper of an operand.
void emptyTextAsNull(Tokens& t) {
    for (std::size_t i = 0; i < t.size(); ++i) {
        bool textFunction = false;
        for (const char* f : {"TRIM", "LTRIM", "RTRIM", "SUBSTR", "LPAD", "RPAD", "TRANSLATE"})
            textFunction = textFunction || t[i].isWord(f);
        if (!textFunction || (i > 0 && t[i - 1].isOp(".")))
            continue;
        const std::size_t open = nextSignificant(t, i);
        const std::size_t close = open == npos || !t[open].isOp("(") ? npos : matchForward(t, open);
        if (close == npos)
            continue;
        t[i].before.prepend(QStringLiteral("nullif("));
        t[close].after += QStringLiteral(", '')");
    }
}

// --- names, sequences, keywords, parameters -----------------------------------------------------

// Rewrites the dotted name that starts at i with an ERP schema; returns its last token.
std::size_t rewriteDotted(Tokens& t, std::size_t i, const Context& ctx, bool forceCall) {
    QStringList parts{t[i].text.toLower()};
    std::size_t e = i;
    while (parts.size() < 3 && e + 2 < t.size() && t[e + 1].isOp(".") && t[e + 2].type == TokenType::Word) {
        e += 2;
        parts << t[e].text.toLower();
    }
    if (parts.size() == 1)
        return i;
    for (std::size_t k = i + 1; k <= e; ++k)
        t[k].text.clear();
    const std::size_t n = nextSignificant(t, e);
    const bool paren = n != npos && t[n].isOp("(");
    const QString two = parts[0] + u'.' + parts[1];
    const bool table = ctx.isTable ? ctx.isTable(two) : false;
    const QString call = paren ? QString() : QStringLiteral("()");
    if (parts.size() == 3 && (parts[2] == u"nextval" || parts[2] == u"currval")) {
        t[i].text = QStringLiteral("%1('%2')").arg(parts[2], two);
    } else if (parts.size() == 3 && !paren && !forceCall && table) {
        t[i].text = ctx.postgres() ? parts.join(u'.') : QStringLiteral("\"%1\".%2").arg(two, parts[2]);
    } else if (parts.size() == 3) { // schema.package.function
        t[i].text = ctx.postgres() ? QStringLiteral("%1.\"%2.%3\"").arg(parts[0], parts[1], parts[2]) + call
                                   : u'"' + parts.join(u'.') + u'"' + call;
    } else if ((paren || forceCall) && !table && !isAfterInto(t, i)) { // schema.function
        t[i].text = (ctx.postgres() ? two : u'"' + two + u'"') + call;
    } else if (ctx.postgres()) {
        // The session's own tables are the connection's temporary ones.
        const bool session = two == u"kapro.kapro_session" || two == u"kapro.clausula_in";
        t[i].text = session ? QStringLiteral("pg_temp.") + parts[1] : two;
    } else {
        t[i].text = u'"' + two + u'"';
    }
    return e;
}

void rewriteWords(Tokens& t, const Context& ctx, bool call) {
    const std::size_t first = nextSignificant(t, npos);
    if (call && first != npos)
        t[first].before.prepend(QStringLiteral("SELECT "));
    for (std::size_t i = 0; i < t.size(); ++i) {
        Token& tok = t[i];
        if (tok.type == TokenType::Param) {
            const QString name = tok.text.mid(1).toUpper();
            if (!ctx.params.contains(name))
                ctx.params << name;
            tok.text = (ctx.postgres() ? u'$' : u'?') + QString::number(ctx.params.indexOf(name) + 1);
            continue;
        }
        if (tok.type == TokenType::String && tok.text == u"''") {
            tok.text = QStringLiteral("NULL"); // Oracle: the empty string is NULL
            continue;
        }
        if (tok.isOp("/")) { // Oracle divides numbers exactly, never as integers
            tok.before = QStringLiteral("* 1.0 ");
            continue;
        }
        if (tok.type != TokenType::Word || (i > 0 && t[i - 1].isOp(".")))
            continue;
        const bool dotted = i + 2 < t.size() && t[i + 1].isOp(".") && t[i + 2].type == TokenType::Word;
        if (dotted && isErpSchema(tok.text)) {
            i = rewriteDotted(t, i, ctx, call && i == first);
        } else if (dotted && isSequenceOp(t[i + 2])) {
            tok.text = QStringLiteral("%1('%2')").arg(t[i + 2].text.toLower(), tok.text.toLower());
            t[i + 1].text.clear();
            t[i + 2].text.clear();
            i += 2;
        } else if (call && i == first) {
            const std::size_t e = chainEnd(t, i);
            const std::size_t n = nextSignificant(t, e);
            if (n == npos || !t[n].isOp("("))
                t[e].after += QStringLiteral("()");
            i = e;
        } else if (tok.isWord("DELETE")) {
            const std::size_t n = nextSignificant(t, i);
            if (n != npos && !t[n].isWord("FROM"))
                tok.after += QStringLiteral(" FROM");
        } else if (tok.isWord("SYSDATE") || tok.isWord("USER")) {
            const std::size_t n = nextSignificant(t, i);
            if (n == npos || !(t[n].isOp("(") || t[n].isOp(".")))
                tok.text = ctx.postgres() && tok.isWord("USER")
                               ? QStringLiteral("current_setting('kapro.user')")
                               : tok.text.toLower() + QStringLiteral("()");
        } else if (!ctx.postgres() && tok.isWord("DATE") && nextSignificant(t, i) != npos &&
                   t[nextSignificant(t, i)].type == TokenType::String) {
            const std::size_t n = nextSignificant(t, i); // DATE 'YYYY-MM-DD'
            tok.text = QStringLiteral("to_date");
            t[n].before = QStringLiteral("(");
            t[n].after = QStringLiteral(", 'YYYY-MM-DD')");
        } else if (!ctx.postgres() && tok.isWord("FOR") && nextSignificant(t, i) != npos &&
                   t[nextSignificant(t, i)].isWord("UPDATE")) {
            for (std::size_t k = i; k < t.size() && !t[k].isOp(";"); ++k)
                t[k].text.clear(); // one statement at a time holds the connection: no row locks needed
        } else if (ctx.postgres() && tok.isWord("NVL") && nextSignificant(t, i) != npos &&
                   t[nextSignificant(t, i)].isOp("(")) {
            tok.text = QStringLiteral("coalesce"); // orafce's nvl cannot type two untyped arguments
        } else if (tok.isWord("MINUS")) {
            tok.text = QStringLiteral("EXCEPT");
        } else if (tok.isWord("ROWNUM")) {
            tok.text = QStringLiteral("row_number() OVER ()");
        }
    }
}

// --- ORDER BY: Oracle puts NULLs last when ascending and first when descending -----------------

void rewriteOrderBy(Tokens& t) {
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (!t[i].isWord("ORDER"))
            continue;
        const std::size_t by = nextSignificant(t, i);
        if (by == npos || !t[by].isWord("BY"))
            continue;
        int depth = 0;
        std::size_t last = npos;
        bool hasNulls = false;
        auto finishTerm = [&] {
            if (last != npos && !hasNulls)
                t[last].after +=
                    t[last].isWord("DESC") ? QStringLiteral(" NULLS FIRST") : QStringLiteral(" NULLS LAST");
            last = npos;
            hasNulls = false;
        };
        std::size_t j = by + 1;
        for (; j < t.size(); ++j) {
            const Token& tok = t[j];
            if (tok.isOp("("))
                ++depth;
            else if (tok.isOp(")") && depth-- == 0)
                break;
            if (depth == 0 && (tok.isOp(";") || isClauseEnd(tok)))
                break;
            if (depth == 0 && tok.isOp(",")) {
                finishTerm();
                continue;
            }
            if (tok.isWord("NULLS") && depth == 0)
                hasNulls = true;
            if (isSignificant(tok))
                last = j;
        }
        finishTerm();
        i = by;
    }
}

// --- calls rewritten whole for the server ------------------------------------------------------

// Rewrites every call of `function` (innermost first: an outer call reads the rewritten text of an
// inner one) with `rewrite`, given the text of each argument; an empty result keeps the call.
void rewriteCalls(Tokens& t, const char* function, const std::function<QString(QStringList args)>& rewrite) {
    for (std::size_t i = t.size(); i-- > 0;) {
        if (!t[i].isWord(function) || (i > 0 && t[i - 1].isOp(".")))
            continue;
        const std::size_t open = nextSignificant(t, i);
        if (open == npos || !t[open].isOp("("))
            continue;
        const std::size_t close = matchForward(t, open);
        if (close == npos)
            continue;
        QStringList args;
        std::size_t start = open + 1;
        int depth = 0;
        for (std::size_t k = open + 1; k <= close; ++k) {
            if (t[k].isOp("("))
                ++depth;
            else if (t[k].isOp(")") && k != close)
                --depth;
            if (k == close || (depth == 0 && t[k].isOp(","))) {
                args << render(t, start, k).trimmed();
                start = k + 1;
            }
        }
        const QString text = rewrite(args);
        if (text.isEmpty())
            continue;
        t[i].text = text;
        for (std::size_t k = i + 1; k <= close; ++k)
            t[k] = Token{TokenType::Space, {}, {}, {}};
    }
}

// DECODE(e, s1, r1, ..., default) -> CASE (the server's decode cannot mix numeric and integer).
QString decodeAsCase(QStringList args) {
    if (args.size() < 3)
        return {}; // the server reports the wrong number of arguments
    for (QString& a : args)
        a = u'(' + a + u')';
    QString text = QStringLiteral("CASE");
    qsizetype a = 1;
    for (; a + 1 < args.size(); a += 2)
        text += QStringLiteral(" WHEN %1 IS NOT DISTINCT FROM %2 THEN %3").arg(args[0], args[a], args[a + 1]);
    if (a < args.size())
        text += QStringLiteral(" ELSE ") + args[a];
    return text + QStringLiteral(" END");
}

// --- FROM (subquery): the server needs an alias, Oracle does not ------------------------------------

// Whether the "(" at `open` starts an item of a FROM list: after FROM or JOIN, or after a comma whose
// clause (walking back over whole parentheses) is a FROM or a JOIN.
bool startsFromItem(const Tokens& t, std::size_t open) {
    std::size_t k = prevSignificant(t, open);
    if (k == npos || t[k].isWord("FROM") || t[k].isWord("JOIN"))
        return k != npos;
    if (!t[k].isOp(","))
        return false;
    while ((k = prevSignificant(t, k)) != npos) {
        if (t[k].isOp(")")) {
            if ((k = matchBackward(t, k)) == npos)
                return false;
        } else if (t[k].isWord("FROM") || t[k].isWord("JOIN")) {
            return true;
        } else if (t[k].isOp("(") || t[k].isOp(";") || isClauseEnd(t[k])) {
            return false;
        } else {
            for (const char* w : {"SELECT", "WHERE", "SET", "VALUES", "INTO", "BY"})
                if (t[k].isWord(w))
                    return false;
        }
    }
    return false;
}

bool isJoinWord(const Token& t) {
    for (const char* w : {"LEFT", "RIGHT", "INNER", "FULL", "CROSS", "NATURAL", "OUTER", "JOIN"})
        if (t.isWord(w))
            return true;
    return false;
}

// FROM (SELECT ...) WHERE -> FROM (SELECT ...) kapro_sub1 WHERE; also after a comma of the list and JOIN.
void aliasFromSubqueries(Tokens& t) {
    int generated = 0;
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (!t[i].isOp("("))
            continue;
        const std::size_t inner = nextSignificant(t, i);
        if (inner == npos || !(t[inner].isWord("SELECT") || t[inner].isWord("WITH")) || !startsFromItem(t, i))
            continue;
        const std::size_t close = matchForward(t, i);
        if (close == npos)
            continue;
        const std::size_t n = nextSignificant(t, close);
        const bool named =
            n != npos &&
            (t[n].type == TokenType::Quoted || t[n].isWord("AS") ||
             (t[n].type == TokenType::Word && !isKeyword(t[n]) && !isClauseEnd(t[n]) && !isJoinWord(t[n])));
        if (!named)
            t[close].after += QStringLiteral(" kapro_sub") + QString::number(++generated);
    }
}

Tokens adaptTokens(Tokens t, const Context& ctx, bool call) {
    if (ctx.postgres())
        emptyTextAsNull(t);
    rewriteConcat(t, ctx.postgres());
    rewriteWords(t, ctx, call);
    rewriteOrderBy(t);
    if (ctx.postgres())
        aliasFromSubqueries(t);
    rewriteOuterJoins(t);
    if (ctx.postgres()) {
        // Oracle keeps unquoted names in upper case, so "NAME" is the unquoted name; the server folds
        // them to lower case.
        for (Token& tok : t)
            if (tok.type == TokenType::Quoted && tok.text == tok.text.toUpper() &&
                tok.text != tok.text.toLower())
                tok.text = tok.text.toLower();
        rewriteCalls(t, "DECODE", decodeAsCase);
        // Unqualified, the parser's own GREATEST and LEAST would skip NULLs; Oracle's give NULL.
        for (std::size_t i = 0; i < t.size(); ++i)
            if ((t[i].isWord("GREATEST") || t[i].isWord("LEAST")) && !(i > 0 && t[i - 1].isOp(".")))
                t[i].text = QStringLiteral("oracle.") + t[i].text.toLower();
    }
    return t;
}

bool isCallStatement(const Tokens& t) {
    const std::size_t first = nextSignificant(t, npos);
    if (first == npos || t[first].type != TokenType::Word)
        return false;
    for (const char* kw : {"SELECT", "INSERT", "UPDATE", "DELETE", "WITH", "MERGE"})
        if (t[first].isWord(kw))
            return false;
    return true;
}

// BEGIN step; step; END;  ->  the steps, each adapted on its own.
void adaptBlock(const Tokens& all, std::size_t begin, AdaptedSql& out, const Context& ctx) {
    std::size_t end = prevSignificant(all, all.size());
    if (end != npos && all[end].isOp(";"))
        end = prevSignificant(all, end);
    if (end == npos || !all[end].isWord("END") || end <= begin) {
        out.statements.push_back(render(all)); // not a block we know: let the database report it
        return;
    }
    Tokens piece;
    int depth = 0;
    auto flush = [&] {
        const std::size_t first = nextSignificant(piece, npos);
        if (first != npos && !(piece[first].isWord("NULL") && nextSignificant(piece, first) == npos))
            out.statements.push_back(render(adaptTokens(piece, ctx, isCallStatement(piece))).trimmed());
        piece.clear();
    };
    for (std::size_t i = begin + 1; i < end; ++i) {
        if (all[i].isOp("("))
            ++depth;
        else if (all[i].isOp(")"))
            --depth;
        if (depth == 0 && all[i].isOp(";"))
            flush();
        else
            piece.push_back(all[i]);
    }
    flush();
}

QString quotedLiteral(QString text) {
    return u'\'' + text.replace(u'\'', QStringLiteral("''")) + u'\'';
}

QString unquoted(const Token& t) {
    if (t.type != TokenType::Quoted)
        return t.text;
    return t.text.mid(1, t.text.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
}

// SET ROLE role IDENTIFIED BY password -> the server's role check; false when not that statement.
bool adaptSetRole(const Tokens& t, std::size_t first, AdaptedSql& out, Target target) {
    std::vector<std::size_t> sig;
    for (std::size_t i = first; i != npos; i = nextSignificant(t, i))
        sig.push_back(i);
    if (sig.size() < 2 || !t[sig[0]].isWord("SET") || !t[sig[1]].isWord("ROLE"))
        return false;
    if (sig.size() >= 6 && sig.size() <= 7 && t[sig[3]].isWord("IDENTIFIED") && t[sig[4]].isWord("BY") &&
        (sig.size() == 6 || t[sig[6]].isOp(";"))) {
        const Token& role = t[sig[2]];
        const QString roleName = role.type == TokenType::Quoted ? unquoted(role) : role.text.toUpper();
        if (target == Target::Postgres) {
            // Bound, not written: the server logs the text of a statement that fails.
            out.statements.push_back(QStringLiteral("SELECT kapro.set_role($1, $2)"));
            out.fixedValues = {roleName, unquoted(t[sig[5]])};
        } else {
            out.statements.push_back(QStringLiteral("SELECT \"kapro.set_role\"(%1, %2)")
                                         .arg(quotedLiteral(roleName), quotedLiteral(unquoted(t[sig[5]]))));
        }
    } else {
        out.error = QStringLiteral("ORA-00922: missing or invalid option");
    }
    out.cacheable = false;
    return true;
}

} // namespace

bool isErpSchema(const QString& name) {
    static const QStringList kSchemas{QStringLiteral("KAPRO"),     QStringLiteral("KAPRO_PCP"),
                                      QStringLiteral("KAPRO_VEN"), QStringLiteral("KAPRO_PEC"),
                                      QStringLiteral("KAPRO_MAT"), QStringLiteral("KAPRO_FIS")};
    return kSchemas.contains(name, Qt::CaseInsensitive);
}

AdaptedSql adaptOracle(const QString& text, const TableLookup& isTable, Target target) {
    AdaptedSql out;
    const Tokens all = tokenize(text);
    for (const Token& t : all)
        if (t.type == TokenType::Quoted)
            out.quotedNames << unquoted(t);
    const Context ctx{out.parameters, isTable, target};
    const std::size_t first = nextSignificant(all, npos);
    if (first == npos)
        return out;
    if (all[first].isWord("BEGIN")) {
        adaptBlock(all, first, out, ctx);
        return out;
    }
    if (adaptSetRole(all, first, out, target))
        return out;
    Tokens t = all;
    const std::size_t last = prevSignificant(t, t.size());
    if (last != npos && t[last].isOp(";"))
        t[last].text.clear();
    out.statements.push_back(render(adaptTokens(std::move(t), ctx, false)).trimmed());
    return out;
}

} // namespace kapro::sql
