/*
 * Moves conditions marked (+) out of WHERE and into LEFT JOIN ... ON clauses, working on the token
 * list in place. rewriteOuterJoins computes the parenthesis depths once and hands the SELECTs,
 * deepest first, to rewriteSelect. That finds the clause bounds, cuts FROM at commas and WHERE at
 * ANDs, assigns each marked condition to its table, and writes the new text into one token. Tokens
 * are blanked, not erased, so depths and positions stay valid from one SELECT to the next.
 */
#include "db/OuterJoin.h"

#include <QStringList>
#include <algorithm>

namespace kapro::sql {

namespace {

struct Range {
    std::size_t begin;
    std::size_t end; // exclusive
};

// One entry of the FROM list; conditions and needs are filled only for a table marked with (+).
struct Item {
    QString text;
    QString alias; // upper case
    QStringList conditions;
    QStringList needs; // aliases the ON conditions refer to
    bool optional = false;
};

// Both parentheses of a pair carry the depth outside them: "a(b)c" gives 0 0 1 0 0.
std::vector<int> depths(const Tokens& t) {
    std::vector<int> d(t.size());
    int depth = 0;
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i].isOp(")"))
            --depth;
        d[i] = depth;
        if (t[i].isOp("("))
            ++depth;
    }
    return d;
}

// A set operator or semicolon ends a SELECT at its own depth, so each branch of a UNION is
// rewritten by itself.
bool endsLevel(const Token& t) {
    return t.isOp(";") || t.isWord("UNION") || t.isWord("EXCEPT") || t.isWord("MINUS") ||
           t.isWord("INTERSECT");
}

// Splits [r.begin, r.end) at the tokens of depth `level` that `isSeparator` accepts.
template <typename Pred>
std::vector<Range> split(const Tokens& t, const std::vector<int>& d, Range r, int level, Pred isSeparator) {
    std::vector<Range> parts;
    std::size_t start = r.begin;
    for (std::size_t i = r.begin; i < r.end; ++i) {
        if (d[i] == level && isSeparator(i)) {
            parts.push_back({start, i});
            start = i + 1;
        }
    }
    // The last part has no separator after it; without any separator the whole range comes back as
    // one part.
    parts.push_back({start, r.end});
    return parts;
}

QString qualifierBefore(const Tokens& t, std::size_t i) {
    // column(+) written as alias.column(+)
    const std::size_t c = prevSignificant(t, i);
    if (c != npos && c >= 2 && t[c].type == TokenType::Word && t[c - 1].isOp(".") &&
        t[c - 2].type == TokenType::Word)
        return t[c - 2].text.toUpper();
    return {};
}

void clear(Tokens& t, Range r) {
    for (std::size_t i = r.begin; i < r.end; ++i) {
        t[i].before.clear();
        t[i].text.clear();
        t[i].after.clear();
    }
}

// FROM a, b x, c WHERE ... x.k(+) = a.k ... for the SELECT at `select`.
void rewriteSelect(Tokens& t, const std::vector<int>& d, std::size_t select) {
    const int level = d[select];
    std::size_t from = npos, where = npos, end = t.size();
    for (std::size_t i = select + 1; i < t.size(); ++i) {
        // A lower depth is the parenthesis that closes this subquery.
        if (d[i] < level || (d[i] == level && endsLevel(t[i]))) {
            end = i;
            break;
        }
        // Deeper tokens belong to calls and subqueries: the FROM in EXTRACT(YEAR FROM x) is not
        // this SELECT's.
        if (d[i] != level)
            continue;
        if (from == npos && t[i].isWord("FROM"))
            from = i;
        else if (from != npos && where == npos && t[i].isWord("WHERE"))
            where = i;
        else if (where != npos && isClauseEnd(t[i])) {
            end = i;
            break;
        }
    }
    if (from == npos || where == npos)
        return;
    for (std::size_t i = from; i < where; ++i)
        if (d[i] == level && t[i].isWord("JOIN"))
            return; // ANSI joins already, nothing to do here

    std::vector<Item> items;
    for (const Range& r :
         split(t, d, {from + 1, where}, level, [&](std::size_t i) { return t[i].isOp(","); })) {
        Item item;
        item.text = render(t, r.begin, r.end).trimmed();
        const std::size_t last = prevSignificant(t, r.end);
        const std::size_t first = nextSignificant(t, r.begin - 1);
        if (last == npos || last < r.begin)
            return;
        // "orders o" gives O and "kapro.orders" gives ORDERS; an entry of a single token is its
        // own alias.
        item.alias = (last != first && t[last].type == TokenType::Word) ? t[last].text.toUpper()
                                                                        : t[first].render().toUpper();
        items.push_back(item);
    }
    auto itemOf = [&](const QString& alias) {
        return std::find_if(items.begin(), items.end(), [&](const Item& it) { return it.alias == alias; });
    };

    bool between = false;
    bool orAtLevel = false;
    // split calls this only for tokens at this level, so an OR inside parentheses neither sets the
    // flag nor cuts a condition.
    const auto conjuncts = split(t, d, {where + 1, end}, level, [&](std::size_t i) {
        if (t[i].isWord("OR"))
            orAtLevel = true;
        if (t[i].isWord("BETWEEN"))
            between = true;
        if (!t[i].isWord("AND"))
            return false;
        if (between) { // the AND of BETWEEN x AND y
            between = false;
            return false;
        }
        return true;
    });
    if (orAtLevel)
        return; // Oracle refuses (+) beside OR; let the statement fail as it stands
    QStringList remaining;
    bool any = false;
    for (const Range& c : conjuncts) {
        QString optional;
        for (std::size_t i = c.begin; i < c.end; ++i)
            if (t[i].type == TokenType::OuterJoin) {
                optional = qualifierBefore(t, i);
                // Blanked before the condition is rendered, so the marker does not reach the ON
                // text.
                t[i].text.clear();
            }
        const QString text = render(t, c.begin, c.end).trimmed();
        const auto item = optional.isEmpty() ? items.end() : itemOf(optional);
        if (item == items.end()) {
            remaining << text;
            continue;
        }
        any = true;
        item->optional = true;
        item->conditions << text;
        // The other qualifiers in the condition: b.x(+) = a.x makes B need A, while b.x(+) = 5
        // needs nothing.
        for (std::size_t i = c.begin; i + 2 < c.end; ++i)
            if (t[i].type == TokenType::Word && t[i + 1].isOp(".") && t[i].text.toUpper() != optional)
                item->needs << t[i].text.toUpper();
    }
    if (!any)
        return;

    QStringList placed;
    QString fromText;
    for (const Item& it : items)
        if (!it.optional) {
            fromText += (fromText.isEmpty() ? QString() : QStringLiteral(", ")) + it.text;
            placed << it.alias;
        }
    // Each optional table joins once every table its conditions name is in place.
    for (bool progress = true; progress;) {
        progress = false;
        for (Item& it : items) {
            if (!it.optional || placed.contains(it.alias))
                continue;
            const bool ready = std::all_of(it.needs.begin(), it.needs.end(), [&](const QString& a) {
                // A qualifier that is no table of this FROM, such as an enclosing query's alias,
                // does not hold the join back.
                return placed.contains(a) || itemOf(a) == items.end();
            });
            if (!ready)
                continue;
            // Both values go in one arg call, so a "%2" inside the table's text is not taken for a
            // placeholder.
            fromText += QStringLiteral(" LEFT JOIN %1 ON %2")
                            .arg(it.text, it.conditions.join(QStringLiteral(" AND ")));
            placed << it.alias;
            progress = true;
        }
    }
    if (placed.size() != static_cast<qsizetype>(items.size()))
        return; // a cycle of outer joins: Oracle refuses it too (ORA-01416)

    // The token after FROM takes the whole new text, with spaces around it to keep it apart from
    // its neighbours; WHERE goes when no condition remains.
    clear(t, {from + 1, end});
    t[from + 1].text = QStringLiteral(" %1 ").arg(fromText);
    if (!remaining.isEmpty())
        t[from + 1].text += QStringLiteral("WHERE %1 ").arg(remaining.join(QStringLiteral(" AND ")));
}

} // namespace

void rewriteOuterJoins(Tokens& t) {
    if (std::none_of(t.begin(), t.end(), [](const Token& k) { return k.type == TokenType::OuterJoin; }))
        return;
    const std::vector<int> d = depths(t);
    std::vector<std::size_t> selects;
    for (std::size_t i = 0; i < t.size(); ++i)
        if (t[i].isWord("SELECT"))
            selects.push_back(i);
    // Inner SELECTs go first because an outer one renders them into its own text and blanks their
    // tokens, after which they could no longer be rewritten.
    std::stable_sort(selects.begin(), selects.end(),
                     [&](std::size_t a, std::size_t b) { return d[a] > d[b]; });
    for (std::size_t s : selects)
        rewriteSelect(t, d, s);
}

} // namespace kapro::sql
