#include "engine/EngineError.h"

#include <cstdint>

namespace engine {

namespace {

// The length of the UTF-8 sequence that begins `text` at `at`, 0 when none
// does (a stray or cut byte, an overlong form, a surrogate).
std::size_t SequenceAt(std::string_view text, std::size_t at) {
    const auto b = [&](std::size_t i) { return static_cast<std::uint8_t>(text[at + i]); };
    const std::uint8_t lead = b(0);
    std::size_t n = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    if (n == 0 || lead >= 0xF5 || at + n > text.size())
        return 0;
    for (std::size_t i = 1; i < n; ++i)
        if ((b(i) & 0xC0) != 0x80)
            return 0;
    if ((lead == 0xE0 && b(1) < 0xA0) || (lead == 0xED && b(1) > 0x9F) ||
        (lead == 0xF0 && b(1) < 0x90) || (lead == 0xF4 && b(1) > 0x8F))
        return 0;
    return n;
}

void Escape(std::string& out, std::uint8_t byte) {
    static constexpr char Hex[] = "0123456789abcdef";
    out += "\\x";
    out += Hex[byte >> 4];
    out += Hex[byte & 0xF];
}

} // namespace

std::string EscapeControlBytes(std::string_view text, std::string_view keep) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<std::uint8_t>(text[i]);
        if (byte >= 0x20 && byte < 0x7F) {
            out += text[i++];
        } else if (byte < 0x80) {
            if (keep.find(text[i]) != std::string_view::npos)
                out += text[i];
            else
                Escape(out, byte);
            ++i;
        } else if (const std::size_t n = SequenceAt(text, i);
                   n != 0 &&
                   !(n == 2 && byte == 0xC2 && static_cast<std::uint8_t>(text[i + 1]) < 0xA0)) {
            out.append(text, i, n);
            i += n;
        } else {
            // Not UTF-8, or a C1 control (U+0080 to U+009F): a terminal may act on either.
            const std::size_t n2 = n == 0 ? 1 : n;
            for (std::size_t k = 0; k < n2; ++k)
                Escape(out, static_cast<std::uint8_t>(text[i + k]));
            i += n2;
        }
    }
    return out;
}

} // namespace engine
