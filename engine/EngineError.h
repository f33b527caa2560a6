#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace engine {

// Result codes of the Dbi operations. Callers only test for zero; the other
// values tell morkaline-db and the tests what went wrong.
using DBIResult = unsigned short;
constexpr DBIResult DBIERR_NONE = 0;
constexpr DBIResult DBIERR_NOSUCHFILE = 1;      // a file named does not exist
constexpr DBIResult DBIERR_OPENFAILED = 2;      // exists but cannot be opened or read
constexpr DBIResult DBIERR_CORRUPT = 3;         // contents break the format's rules
constexpr DBIResult DBIERR_UNKNOWNTBLTYPE = 4;  // not a table of a kind the engine reads
constexpr DBIResult DBIERR_NOTSUPPORTED = 5;    // a valid feature this engine does not handle
constexpr DBIResult DBIERR_INVALIDHNDL = 6;     // null or closed handle
constexpr DBIResult DBIERR_OUTOFRANGE = 7;      // sequence or field number past the end
constexpr DBIResult DBIERR_NOTFOUND = 8;        // no such index, record or key
constexpr DBIResult DBIERR_INVALIDPASSWORD = 9; // protected table, password missing or wrong
constexpr DBIResult DBIERR_READONLY = 10;       // write refused: table opened read-only
constexpr DBIResult DBIERR_CONSTRAINT = 11;     // write refused by the table's own rules
constexpr DBIResult DBIERR_LOCKED = 12;         // another process holds the lock
constexpr DBIResult DBIERR_WRITEFAILED = 13;    // the file system refused a write
constexpr DBIResult DBIERR_SQL = 14;            // a query failed
constexpr DBIResult DBIERR_INVALIDPARAM = 15;   // a caller's argument is wrong

// Text that came from files, names or the user, made safe to show or print:
// control bytes (but those in `keep`), DEL, the C1 controls and bytes that
// are not UTF-8 become \xNN, so that a name cannot move a terminal's cursor
// or end a message's line. Escaping escaped text changes nothing.
std::string EscapeControlBytes(std::string_view text, std::string_view keep = {});

// Thrown inside the engine; the Dbi operations turn it into their result and
// the components into EDatabaseError. The message names the file and the
// fault, with its control bytes escaped.
class TEngineError : public std::runtime_error {
public:
    TEngineError(DBIResult code, const std::string& message)
        : std::runtime_error(EscapeControlBytes(message)), FCode(code) {}
    DBIResult Code() const { return FCode; }

private:
    DBIResult FCode;
};

} // namespace engine
