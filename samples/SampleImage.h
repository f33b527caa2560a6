#pragma once

#include <cstddef>
#include <vector>

namespace samples {

// A small 24-bit BMP drawn from the part number: a shape on a coloured
// ground with the number's digits as bars, so every part looks different.
std::vector<std::byte> PartPicture(int partNumber);

} // namespace samples
