/*
 * Turns Local SQL into text SQLite can parse and finds the files its table names stand for.
 * TTranslator splits the text into tokens, walks those that are not blank and notes each change as
 * a replacement of a span of the original. The spans are spliced into the output only at the end,
 * so token offsets stay valid throughout. Resolving a name to a file is a separate step that
 * shares no state with the translation: TSqlConnection::Prepare calls it with the name SQLite
 * reports as missing.
 */
#include "engine/sql/LocalSql.h"

#include "engine/EngineError.h"
#include "engine/io/PathResolve.h"
#include "engine/io/TablePath.h"
#include "engine/sql/SqlLexer.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace engine {

namespace {

bool IsWord(const TSqlToken& t, const char* word) {
    return t.Kind == TSqlTokenKind::Word && UpperAscii(t.Text) == word;
}

bool IsSymbol(const TSqlToken& t, char c) {
    return t.Kind == TSqlTokenKind::Symbol && t.Text.size() == 1 && t.Text[0] == c;
}

// ON and USING are left out because a comma after a join's condition still brings in another
// table, as C in FROM A JOIN B ON A.X = B.X, C.
bool EndsFromList(const TSqlToken& t) {
    static const char* words[] = {"WHERE", "GROUP",  "HAVING",    "ORDER",     "LIMIT",  "WINDOW",
                                  "UNION", "EXCEPT", "INTERSECT", "RETURNING", "SELECT", "VALUES"};
    for (const char* w : words)
        if (IsWord(t, w))
            return true;
    return false;
}

// Separates clause words from aliases: in FROM PARTS P the second word is an alias, in FROM PARTS
// WHERE it is not. A word missing here would pass for an alias.
bool IsReservedAfterTable(const TSqlToken& t) {
    static const char* words[] = {"WHERE",   "GROUP",     "HAVING", "ORDER",     "LIMIT",
                                  "WINDOW",  "UNION",     "EXCEPT", "INTERSECT", "JOIN",
                                  "INNER",   "LEFT",      "RIGHT",  "FULL",      "CROSS",
                                  "NATURAL", "OUTER",     "ON",     "USING",     "INDEXED",
                                  "NOT",     "RETURNING", "FROM",   "SELECT",    "VALUES"};
    for (const char* w : words)
        if (IsWord(t, w))
            return true;
    return false;
}

// Stands for the characters Begin to End - 1 of the original text. Run splices replacements in the
// order they were added, so they must be added from left to right and must not overlap.
struct TReplacement {
    std::size_t Begin;
    std::size_t End;
    std::string Text;
};

class TTranslator {
public:
    explicit TTranslator(std::string_view sql) : FSql(sql), FTokens(TokenizeSql(sql)) {
        for (std::size_t i = 0; i < FTokens.size(); ++i)
            if (FTokens[i].Kind != TSqlTokenKind::Blank)
                FSig.push_back(i);
    }

    TLocalSql Run() {
        // One flag for the statement and one more for each open parenthesis: whether a comma at
        // that depth separates tables. In FROM A, (SELECT F(X, Y) FROM B), C the comma inside F
        // meets a false flag, while the one before C finds the outer flag still true.
        std::vector<bool> fromActive{false};
        for (std::size_t k = 0; k < FSig.size(); ++k) {
            const TSqlToken& t = Tok(k);
            if (IsSymbol(t, '(')) {
                fromActive.push_back(false);
            } else if (IsSymbol(t, ')')) {
                // The statement's own flag stays even if the text closes more parentheses than it
                // opens, since back() needs an element.
                if (fromActive.size() > 1)
                    fromActive.pop_back();
            } else if (IsWord(t, "FROM")) {
                fromActive.back() = true;
                k = TableReference(k + 1);
            } else if (IsWord(t, "JOIN") && fromActive.back()) {
                k = TableReference(k + 1);
            } else if (IsSymbol(t, ',') && fromActive.back()) {
                k = TableReference(k + 1);
            } else if (EndsFromList(t)) {
                fromActive.back() = false;
            } else if (IsWord(t, "ASCENDING")) {
                FEdits.push_back({t.Begin, t.End, "ASC"});
            } else if (IsWord(t, "DESCENDING")) {
                FEdits.push_back({t.Begin, t.End, "DESC"});
            }
        }
        TLocalSql out;
        std::size_t at = 0;
        for (const auto& e : FEdits) {
            out.Sql.append(FSql.substr(at, e.Begin - at));
            out.Sql += e.Text;
            at = e.End;
        }
        out.Sql.append(FSql.substr(at));
        out.TableNames = std::move(FNames);
        return out;
    }

private:
    const TSqlToken& Tok(std::size_t k) const { return FTokens[FSig[k]]; }
    bool Has(std::size_t k) const { return k < FSig.size(); }

    // The table reference starting at significant token k; returns the index
    // of its last token (so that the caller's loop continues after it).
    std::size_t TableReference(std::size_t k) {
        // Returning k - 1 makes the caller's loop go on with token k itself, so the opening
        // parenthesis of a subquery still gets its flag pushed.
        if (!Has(k))
            return k - 1;
        const TSqlToken& first = Tok(k);
        bool bare = first.Kind == TSqlTokenKind::Word || first.Kind == TSqlTokenKind::Number;
        bool quoted =
            first.Kind == TSqlTokenKind::Identifier || first.Kind == TSqlTokenKind::String;
        // A keyword starts a table name only with an extension (ORDER.DBF).
        bool dotted = bare && Has(k + 2) && IsSymbol(Tok(k + 1), '.');
        if ((!bare && !quoted) ||
            (!dotted && (IsReservedAfterTable(first) || IsWord(first, "LATERAL"))))
            return k - 1;
        std::string name = first.Text;
        std::vector<std::string> parts{first.Text};
        std::size_t last = k;
        if (bare) {
            while (Has(last + 2) && IsSymbol(Tok(last + 1), '.') &&
                   (Tok(last + 2).Kind == TSqlTokenKind::Word ||
                    Tok(last + 2).Kind == TSqlTokenKind::Number)) {
                parts.push_back(Tok(last + 2).Text);
                name += "." + Tok(last + 2).Text;
                last += 2;
            }
        } else if (Has(last + 1) && IsSymbol(Tok(last + 1), '.')) {
            return last; // "schema"."table": SQLite's own naming
        }
        if (Has(last + 1) && IsSymbol(Tok(last + 1), '('))
            return last; // a table-valued function
        // MAIN.X and TEMP.X name SQLite's own schemas and pass unchanged.
        if (parts.size() == 2 && (UpperAscii(parts[0]) == "MAIN" || UpperAscii(parts[0]) == "TEMP"))
            return last;

        std::string text = QuoteSqlIdentifier(name);
        bool aliased = false;
        if (Has(last + 1)) {
            const TSqlToken& next = Tok(last + 1);
            aliased = IsWord(next, "AS") ||
                      (next.Kind == TSqlTokenKind::Word && !IsReservedAfterTable(next)) ||
                      next.Kind == TSqlTokenKind::Identifier || next.Kind == TSqlTokenKind::String;
        }
        // PARTS.DB and '/data/PARTS.DB' both have the base name PARTS, so either gets it as alias;
        // a plain PARTS equals its base name and needs none. Where the statement gives an alias, a
        // second one would be a syntax error.
        std::string base = BaseNameOf(FileNameOf(ReplaceBackslashes(name)));
        if (!aliased && !base.empty() && base != name)
            text += " AS " + QuoteSqlIdentifier(base);
        FEdits.push_back({Tok(k).Begin, Tok(last).End, text});
        FNames.push_back(name);
        return last;
    }

    static std::string ReplaceBackslashes(std::string s) {
        std::replace(s.begin(), s.end(), '\\', '/');
        return s;
    }

    std::string_view FSql;
    std::vector<TSqlToken> FTokens;
    std::vector<std::size_t> FSig;
    std::vector<TReplacement> FEdits;
    std::vector<std::string> FNames;
};

} // namespace

TLocalSql TranslateLocalSql(std::string_view sql) {
    return TTranslator(sql).Run();
}

std::string QuoteSqlIdentifier(const std::string& name) {
    std::string out = "\"";
    for (char c : name) {
        out += c;
        if (c == '"')
            out += '"';
    }
    return out + "\"";
}

bool IsBlankSql(std::string_view sql) {
    for (const TSqlToken& t : TokenizeSql(sql))
        if (t.Kind != TSqlTokenKind::Blank && !IsSymbol(t, ';'))
            return false;
    return true;
}

namespace {

// A bare file name is a table of the folder: a link there may only lead to
// another file of it.
void RefuseLinkOutOf(const std::string& name, const std::string& found,
                     const std::string& directory) {
    // Links are followed on both sides before the folders are compared. The second call can clear
    // an error of the first, but a failed canonical returns an empty path, whose parent does not
    // match the folder, so an unresolvable file is refused too.
    std::error_code ec;
    const auto real = std::filesystem::canonical(found, ec);
    const auto folder = std::filesystem::canonical(directory.empty() ? "." : directory, ec);
    if (ec || real.parent_path() != folder)
        throw TEngineError(DBIERR_SQL, name + ": a link to a table outside " +
                                           (directory.empty() ? "the folder" : directory) +
                                           "; a table elsewhere is named by its quoted path");
}

} // namespace

std::string ResolveSqlTableName(const std::string& name, const std::string& directory) {
    if (name.empty() || name[0] == ':')
        return {}; // aliases name no directory here
    std::string n = name;
    std::replace(n.begin(), n.end(), '\\', '/');
    const std::string found = FindTableFile(AbsoluteTablePath(n, directory));
    // Tested on n, after backslashes became slashes, so ..\PARTS.DB counts as a path and skips the
    // link test.
    if (!found.empty() && n.find('/') == std::string::npos)
        RefuseLinkOutOf(name, found, directory);
    return found;
}

} // namespace engine
