#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class TSqlTokenKind {
    Word,       // keyword or bare identifier
    Identifier, // "quoted", `quoted` or [quoted]
    String,     // 'quoted'
    Number,
    Symbol, // one punctuation character or operator
    Blank,  // white space and comments
};

struct TSqlToken {
    TSqlTokenKind Kind;
    std::size_t Begin; // offset in the text
    std::size_t End;
    std::string Text; // the unquoted name for Identifier and String
};

// Splits SQL text into tokens the way SQLite reads it, closely enough to find
// the table names of FROM clauses; an unterminated quote or comment runs to
// the end of the text, the quote as a Symbol (SQLite reports it when the
// statement is prepared).
std::vector<TSqlToken> TokenizeSql(std::string_view sql);

} // namespace engine
