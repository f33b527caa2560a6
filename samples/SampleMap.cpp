#include "SampleMap.h"

#include "SampleDatabase.h"

#include <map>
#include <stdexcept>
#include <vector>

namespace samples {

namespace {

struct TPlace {
    int X;
    int Y;
};

// Columns 248 pixels apart leave room for the links beside the widest box (168 at 1:1); in a
// column the boxes stand 48 apart. Multiples of 8, on the grid.
const std::map<std::string, TPlace>& Places() {
    static const std::map<std::string, TPlace> places = {
        {"RETURNS.DB", {32, 208}},   {"ITEMS.DB", {280, 232}},    {"ORDERS.DB", {528, 32}},
        {"PARTS.DB", {528, 344}},    {"CUSTOMER.DB", {776, 32}},  {"VENDORS.DB", {776, 344}},
        {"EMPLOYEE.DB", {776, 584}}, {"COUNTRY.DB", {1024, 200}}, {"DEPARTMT.DB", {1024, 584}},
        {"SHIPVIA.DB", {1024, 752}},
    };
    return places;
}

// Bends that keep two long links to the gaps between the columns, by constraint name. At 1:1
// a row of a box is 24 pixels: ORDERS' EmpNo is at 116, EMPLOYEE's at 620, VENDORS' Country
// at 476 and COUNTRY's Code at 236.
const std::map<std::string, std::vector<mapfile::NodeRecord>>& Bends() {
    static const std::map<std::string, std::vector<mapfile::NodeRecord>> bends = {
        {"OrderEmp", {{736, 116}, {736, 620}}},
        {"VendCountry", {{968, 476}, {968, 236}}},
    };
    return bends;
}

} // namespace

mapfile::TMapContents DescribeSampleMap(const TSampleDatabase& database) {
    mapfile::TMapContents map;
    map.Header.CrossPoints = '1';
    map.Header.FieldTypes = '0';
    map.Header.Grid = '1';
    map.Header.Snap = '1';
    map.Header.ZoomDigit = '1';
    for (const TSampleTable& table : database.Tables) {
        const auto place = Places().find(table.FileName);
        if (place == Places().end())
            throw std::logic_error("the sample map has no place for " + table.FileName);
        map.Tables.push_back({table.FileName, place->second.X, place->second.Y});
    }
    map.Header.TableCount = static_cast<std::int32_t>(map.Tables.size());
    // A link is known by its tables' names as the map names them, and its constraint's.
    for (const TSampleLink& link : database.Links) {
        const auto bend = Bends().find(link.Name);
        if (bend != Bends().end())
            map.Links.push_back({link.Master, link.Dependent, link.Name, bend->second});
    }
    return map;
}

} // namespace samples
