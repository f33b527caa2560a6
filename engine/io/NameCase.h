#pragma once

#include <string>

namespace engine {

// A UTF-8 name in upper case for all of Unicode, with the full mappings that
// turn one letter into several ("ß" into "SS"), as the program upper-cases the
// names it keeps. Bytes that are not UTF-8 stay as they are.
std::string UpperName(const std::string& name);

} // namespace engine
