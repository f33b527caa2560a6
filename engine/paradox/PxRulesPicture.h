#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace engine::paradox {

// Matches a value's text against a Paradox picture and returns the text as
// the picture makes it (letters of & and ! in upper case, of ~ in lower
// case, literals as the picture writes them), or nothing when it does not
// fit. Picture characters: # digit, ? letter, & letter (upper), ~ letter
// (lower), @ any character, ! any character (upper), ; takes the next one
// literally, *n repeats the next item n times and * alone any number of
// times, [...] is optional, {...} groups, and a comma inside [] or {}
// separates alternatives; anything else stands for itself (letters match
// in either case). Bytes of 0x80 and above count as letters, as the
// accented letters of the code pages do.
std::optional<std::string> MatchPicture(std::string_view picture, std::string_view text);

} // namespace engine::paradox
