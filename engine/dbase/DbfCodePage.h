#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace engine {
class TCodePage;
}

namespace engine::dbase {

// Code page of header byte 29 (the language driver id); 0 when the id is 0 or
// not one the engine knows.
int CodePageOfLanguageId(std::uint8_t languageId);
// The language driver id (level 4) and name (level 7) a new table of the
// code page gets; id 0 when level 4 has none for it.
std::uint8_t LanguageIdOfCodePage(int codePage);
std::string DriverNameOfCodePage(int codePage);
// Code page of a level-7 language driver name (DB437US0, DBWINUS0 ...); 0 when
// the name does not tell.
int CodePageOfDriverName(std::string_view driverName);

// Text of a table in UTF-8. Tables that do not say their code page (id 0, or
// an id no engine knows) are read as UTF-8 where the bytes are valid UTF-8 —
// some writers store that — and as code page 437, the DOS default, elsewhere.
class TDbfText {
public:
    explicit TDbfText(int codePage);
    void Append(std::string& out, std::span<const std::byte> bytes) const;
    std::string Decode(std::span<const std::byte> bytes) const {
        std::string s;
        Append(s, bytes);
        return s;
    }
    // The code page text is read in when it is not UTF-8.
    int CodePage() const;
    // Whether bytes below 0x80 stand for themselves (then plain ASCII is
    // copied as it is).
    bool AsciiSame() const;

private:
    const TCodePage* FPage = nullptr;
    bool FGuess = false; // code page unknown: try UTF-8 first
};

} // namespace engine::dbase
