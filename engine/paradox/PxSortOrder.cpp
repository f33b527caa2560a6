#include "engine/paradox/PxSortOrder.h"

namespace engine::paradox {

namespace {

struct TSortOrderDriver {
    std::uint8_t SortOrder;
    const char* Driver;
};

// The drivers of Paradox tables whose byte is theirs alone. Some drivers of
// other databases share a byte with one of these (0xFC is also DB437US0),
// and a Paradox table is made with a Paradox driver.
constexpr TSortOrderDriver Drivers[] = {
    {0x00, "ascii"},    {0x0D, "czech"},    {0x0E, "angreek1"}, {0x11, "ANSII850"},
    {0x16, "spanish"},  {0x3C, "DBWINES0"}, {0x40, "DBWINWE0"}, {0x4A, "grcp437"},
    {0x4C, "DBWINUS0"}, {0x4E, "ANSINOR4"}, {0x54, "intl850"},  {0x5D, "ANSISPAN"},
    {0x5E, "anpolish"}, {0x62, "ANSIINTL"}, {0x69, "ANSISWFN"}, {0x6F, "ansislov"},
    {0x7D, "hebrew"},   {0x82, "nordan"},   {0x8F, "polish"},   {0xB1, "hun852dc"},
    {0xB7, "intl"},     {0xC0, "cyrr"},     {0xC6, "turk"},     {0xD0, "iceland"},
    {0xD5, "ANTURK"},   {0xE6, "nordan40"}, {0xF0, "swedfin"},  {0xFC, "slovene"},
};

} // namespace

std::string_view DriverOfSortOrder(std::uint8_t sortOrder) {
    for (const auto& d : Drivers)
        if (d.SortOrder == sortOrder)
            return d.Driver;
    return {};
}

} // namespace engine::paradox
