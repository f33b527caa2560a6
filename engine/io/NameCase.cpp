/*
 * Turns a UTF-8 name into upper case one code point at a time. A name made only of ASCII is
 * handled byte by byte and never needs a locale. In other names each code point is decoded, mapped
 * to several letters by the table or the Greek iota rule, or else to one letter, and encoded
 * again. Bytes that do not decode are copied through, so there is no error result. The state
 * shared between calls is one locale handle, made on first need.
 */
#include "engine/io/NameCase.h"

#include <algorithm>
#include <array>
#include <clocale>
#include <cwctype>
#include <locale.h>
#include <optional>

namespace engine {

namespace {

// The letters whose upper case is more than one character (Unicode's
// unconditional special casing); every other letter maps to one, which the C
// library's Unicode locale knows.
struct TExpansion {
    char32_t From;
    // Shorter expansions leave the tail zero; UpperName skips zeros when it encodes.
    std::array<char32_t, 3> To;
};

constexpr TExpansion Expansions[] = {
    {0x00DF, {0x0053, 0x0053}},         {0x0149, {0x02BC, 0x004E}},
    {0x01F0, {0x004A, 0x030C}},         {0x0390, {0x0399, 0x0308, 0x0301}},
    {0x03B0, {0x03A5, 0x0308, 0x0301}}, {0x0587, {0x0535, 0x0552}},
    {0x1E96, {0x0048, 0x0331}},         {0x1E97, {0x0054, 0x0308}},
    {0x1E98, {0x0057, 0x030A}},         {0x1E99, {0x0059, 0x030A}},
    {0x1E9A, {0x0041, 0x02BE}},         {0x1F50, {0x03A5, 0x0313}},
    {0x1F52, {0x03A5, 0x0313, 0x0300}}, {0x1F54, {0x03A5, 0x0313, 0x0301}},
    {0x1F56, {0x03A5, 0x0313, 0x0342}}, {0x1FB2, {0x1FBA, 0x0399}},
    {0x1FB3, {0x0391, 0x0399}},         {0x1FB4, {0x0386, 0x0399}},
    {0x1FB6, {0x0391, 0x0342}},         {0x1FB7, {0x0391, 0x0342, 0x0399}},
    {0x1FBC, {0x0391, 0x0399}},         {0x1FC2, {0x1FCA, 0x0399}},
    {0x1FC3, {0x0397, 0x0399}},         {0x1FC4, {0x0389, 0x0399}},
    {0x1FC6, {0x0397, 0x0342}},         {0x1FC7, {0x0397, 0x0342, 0x0399}},
    {0x1FCC, {0x0397, 0x0399}},         {0x1FD2, {0x0399, 0x0308, 0x0300}},
    {0x1FD3, {0x0399, 0x0308, 0x0301}}, {0x1FD6, {0x0399, 0x0342}},
    {0x1FD7, {0x0399, 0x0308, 0x0342}}, {0x1FE2, {0x03A5, 0x0308, 0x0300}},
    {0x1FE3, {0x03A5, 0x0308, 0x0301}}, {0x1FE4, {0x03A1, 0x0313}},
    {0x1FE6, {0x03A5, 0x0342}},         {0x1FE7, {0x03A5, 0x0308, 0x0342}},
    {0x1FF2, {0x1FFA, 0x0399}},         {0x1FF3, {0x03A9, 0x0399}},
    {0x1FF4, {0x038F, 0x0399}},         {0x1FF6, {0x03A9, 0x0342}},
    {0x1FF7, {0x03A9, 0x0342, 0x0399}}, {0x1FFC, {0x03A9, 0x0399}},
    {0xFB00, {0x0046, 0x0046}},         {0xFB01, {0x0046, 0x0049}},
    {0xFB02, {0x0046, 0x004C}},         {0xFB03, {0x0046, 0x0046, 0x0049}},
    {0xFB04, {0x0046, 0x0046, 0x004C}}, {0xFB05, {0x0053, 0x0054}},
    {0xFB06, {0x0053, 0x0054}},         {0xFB13, {0x0544, 0x0546}},
    {0xFB14, {0x0544, 0x0535}},         {0xFB15, {0x0544, 0x053B}},
    {0xFB16, {0x054E, 0x0546}},         {0xFB17, {0x0544, 0x053D}},
};

// U+1F80..U+1FAF, Greek letters with a iota below (lower and title case): the
// bare capital and a capital iota.
std::optional<std::array<char32_t, 3>> GreekWithIota(char32_t c) {
    if (c < 0x1F80 || c > 0x1FAF)
        return std::nullopt;
    // Each capital starts a block of 16 code points, lower case in the first eight and title case
    // in the last eight. Masking with 7 folds both halves onto the same capital: U+1F9B is 27 past
    // the start, so block 1 and letter 3 give U+1F2B, followed by U+0399.
    constexpr char32_t Capitals[] = {0x1F08, 0x1F28, 0x1F68};
    return std::array<char32_t, 3>{Capitals[(c - 0x1F80) / 16] + (c & 7), 0x0399, 0};
}

locale_t UnicodeLocale() {
    // Made once, under the language's thread-safe static initialization, and never freed. It stays
    // null when none of the names can be loaded.
    static const locale_t Locale = [] {
        for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"})
            if (locale_t l = ::newlocale(LC_CTYPE_MASK, name, locale_t{}))
                return l;
        return locale_t{};
    }();
    return Locale;
}

char32_t UpperLetter(char32_t c) {
    if (c < 0x80)
        return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c;
    const locale_t Locale = UnicodeLocale();
    // Without a locale the letter is returned unchanged, as towupper_l must not be given a null
    // handle.
    return Locale ? static_cast<char32_t>(::towupper_l(static_cast<wint_t>(c), Locale)) : c;
}

// The code point at name[i] and its length in bytes; nothing for bytes that
// are not a well-formed, shortest UTF-8 sequence.
std::optional<std::pair<char32_t, std::size_t>> Decode(const std::string& name, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(name[k]); };
    const unsigned lead = byte(i);
    // Lead bytes 0x80 to 0xC1 are continuation bytes or could only start an overlong pair, and
    // those above 0xF4 would pass U+10FFFF; they get length 0 and are refused.
    std::size_t length = lead < 0x80                    ? 1
                         : lead >= 0xC2 && lead <= 0xDF ? 2
                         : lead >= 0xE0 && lead <= 0xEF ? 3
                         : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                        : 0;
    // Checked before any continuation byte is read, so a sequence cut off by the end of the name
    // is refused.
    if (length == 0 || i + length > name.size())
        return std::nullopt;
    // The shift leaves just the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three,
    // 0x07 for four.
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return std::nullopt;
        c = (c << 6) | (byte(i + k) & 0x3F);
    }
    // Indexed by length. E0 80 80 has the right shape but decodes to 0, below 0x800, so it is
    // refused as overlong; ED A0 80 decodes to the surrogate 0xD800 and is refused too.
    constexpr char32_t Smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < Smallest[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return std::nullopt;
    return std::pair{c, length};
}

void Encode(char32_t c, std::string& out) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        // U+00C9 gives 0xC0 | 3 and 0x80 | 9, the bytes C3 89.
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

} // namespace

std::string UpperName(const std::string& name) {
    // Most names are ASCII: their upper case is a byte's each.
    if (std::all_of(name.begin(), name.end(),
                    [](char ch) { return static_cast<unsigned char>(ch) < 0x80; })) {
        std::string upper = name;
        for (char& ch : upper)
            if (ch >= 'a' && ch <= 'z')
                ch = static_cast<char>(ch - 'a' + 'A');
        return upper;
    }
    std::string out;
    // Just a starting size, as the result can be longer or shorter: U+0390 takes two bytes and
    // becomes three letters of two bytes each.
    out.reserve(name.size());
    for (std::size_t i = 0; i < name.size();) {
        const auto decoded = Decode(name, i);
        if (!decoded) {
            // Only one byte is passed over, so a valid sequence right after a bad byte is still
            // found and upper-cased.
            out += name[i++];
            continue;
        }
        const char32_t c = decoded->first;
        const std::size_t length = decoded->second;
        i += length;
        const auto* special = std::find_if(std::begin(Expansions), std::end(Expansions),
                                           [c](const TExpansion& e) { return e.From == c; });
        // The table has no entry within the Greek range, so at most one of the two lookups yields
        // a result.
        std::optional<std::array<char32_t, 3>> several = GreekWithIota(c);
        if (special != std::end(Expansions))
            several = special->To;
        if (!several) {
            Encode(UpperLetter(c), out);
            continue;
        }
        for (char32_t u : *several)
            if (u != 0)
                Encode(u, out);
    }
    return out;
}

} // namespace engine
