#pragma once

#include "SampleRandom.h"

#include <string>

namespace samples {

// Invented names: syllables put together, so that no record names a real
// person or firm.
std::string FirstName(TSampleRandom& random);
std::string LastName(TSampleRandom& random);
std::string CityName(TSampleRandom& random);
std::string StreetAddress(TSampleRandom& random);
// "Harrowmere Tackle" and the like: a maker's name for a supplier, else a shop's.
std::string FirmName(TSampleRandom& random, bool supplier);
// Matches the picture "(###)###-####".
std::string PhoneNumber(TSampleRandom& random);

} // namespace samples
