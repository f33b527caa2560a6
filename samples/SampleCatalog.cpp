/*
 * Builds sample tables of countries, shipping methods, departments and employees, and adds them to
 * a database with a link from employee to department. The first three are copied from constant
 * arrays, while the employees are mostly drawn from a random generator that AddCatalog seeds with
 * a constant. A builder declares its fields, appends the records and then sets rules on the
 * values. The values of a record stand in field order, so a change to the fields needs the same
 * change in the records.
 */
#include "SampleDatabase.h"
#include "SampleFields.h"
#include "SampleNames.h"

#include <array>
#include <string_view>

namespace samples {

using engine::TValue;

namespace {

struct TCountry {
    std::string_view Code, Name, Continent, Currency;
    int DialCode;
};

// The size is written out: a surplus row does not compile, but a missing one leaves an empty entry
// that would become a blank record. Dial codes may repeat, as 1 does for three countries.
constexpr std::array<TCountry, 20> Countries = {{
    {"AR", "Argentina", "South America", "ARS", 54},
    {"AU", "Australia", "Oceania", "AUD", 61},
    {"BR", "Brazil", "South America", "BRL", 55},
    {"BS", "Bahamas", "North America", "BSD", 1},
    {"CA", "Canada", "North America", "CAD", 1},
    {"CL", "Chile", "South America", "CLP", 56},
    {"DE", "Germany", "Europe", "EUR", 49},
    {"EG", "Egypt", "Africa", "EGP", 20},
    {"ES", "Spain", "Europe", "EUR", 34},
    {"FJ", "Fiji", "Oceania", "FJD", 679},
    {"FR", "France", "Europe", "EUR", 33},
    {"GB", "United Kingdom", "Europe", "GBP", 44},
    {"GR", "Greece", "Europe", "EUR", 30},
    {"IT", "Italy", "Europe", "EUR", 39},
    {"JP", "Japan", "Asia", "JPY", 81},
    {"MV", "Maldives", "Asia", "MVR", 960},
    {"MX", "Mexico", "North America", "MXN", 52},
    {"NZ", "New Zealand", "Oceania", "NZD", 64},
    {"PT", "Portugal", "Europe", "EUR", 351},
    {"US", "United States", "North America", "USD", 1},
}};

struct TShipMethod {
    std::string_view Name, Description;
    int Days;
    bool Tracked;
};

constexpr std::array<TShipMethod, 5> ShipMethods = {{
    {"Courier", "Door to door by a courier service", 2, true},
    {"Air Freight", "Air freight to the nearest airport", 4, true},
    {"Sea Freight", "Container by sea, collected at the port", 21, false},
    {"Post", "Parcel post", 7, false},
    {"Pickup", "Collected by the customer at the warehouse", 0, false},
}};

struct TDepartment {
    std::string_view No, Name;
    int Floor;
    // Whole cents, so the table holds exact amounts until DepartmentTable converts them.
    std::int64_t BudgetCents;
};

// The order matters: EmployeeTable picks departments by index, with 0 for the head of the firm and
// 1 for Sales.
constexpr std::array<TDepartment, 6> Departments = {{
    {"ADM", "Administration", 3, 42'000'000},
    {"SAL", "Sales", 2, 61'500'000},
    {"PUR", "Purchasing", 2, 18'750'000},
    {"WHS", "Warehouse", 0, 27'300'000},
    {"ACC", "Accounts", 3, 15'900'000},
    {"SVC", "Customer Service", 1, 12'400'000},
}};

TSampleTable CountryTable() {
    TSampleTable t =
        NewTable("COUNTRY.DB", 1,
                 {Field("Code", 'A', 2), Field("Name", 'A', 24), Field("Continent", 'A', 16),
                  Field("Currency", 'A', 3), Field("DialCode", 'S')});
    for (const TCountry& c : Countries)
        t.Records.push_back(
            {Text(c.Code), Text(c.Name), Text(c.Continent), Text(c.Currency), Int(c.DialCode)});
    Require(t, "Name");
    SetPicture(t, "Currency", "@@@");
    SetMin(t, "DialCode", Int(1));
    t.Indexes.push_back({"ByName", {"Name"}, true});
    return t;
}

TSampleTable ShipViaTable() {
    TSampleTable t = NewTable("SHIPVIA.DB", 1,
                              {Field("ShipVia", 'A', 12), Field("Description", 'A', 48),
                               Field("Days", 'S'), Field("Tracked", 'L')});
    for (const TShipMethod& m : ShipMethods)
        t.Records.push_back(
            {Text(m.Name), Text(m.Description), Int(m.Days), TValue::Bool(m.Tracked)});
    // Pickup takes 0 days, so the lower limit must let zero through.
    SetMin(t, "Days", Int(0));
    SetMax(t, "Days", Int(60));
    return t;
}

TSampleTable DepartmentTable() {
    TSampleTable t = NewTable("DEPARTMT.DB", 1,
                              {Field("DeptNo", 'A', 3), Field("Name", 'A', 30), Field("Floor", 'S'),
                               Field("Budget", '$')});
    // Cents become currency units here: 42'000'000 is stored as 420,000.
    for (const TDepartment& d : Departments)
        t.Records.push_back({Text(d.No), Text(d.Name), Int(d.Floor),
                             Money(static_cast<double>(d.BudgetCents) / 100.0)});
    Require(t, "Name");
    SetPicture(t, "DeptNo", "!!!");
    SetMin(t, "Budget", Money(0));
    return t;
}

TSampleTable EmployeeTable(TSampleRandom& random) {
    TSampleTable t =
        NewTable("EMPLOYEE.DB", 1,
                 {Field("EmpNo", 'I'), Field("LastName", 'A', 20), Field("FirstName", 'A', 15),
                  Field("DeptNo", 'A', 3), Field("Manager", 'I'), Field("HireDate", 'D'),
                  Field("Salary", '$'), Field("Extension", 'A', 4), Field("Active", 'L')});
    constexpr int Count = 25, FirstNo = 101;
    // The first employee runs the firm, the next five run a department each;
    // the rest work in one and report to its head. Sales gets the most.
    for (int i = 0; i < Count; ++i) {
        // For the first employee both keep these starting values: department 0, and a manager that
        // is never assigned.
        std::size_t dept = 0;
        TValue manager;
        // Employees 1 to 5 head the department of the same index, so the head of department d has
        // number FirstNo + d. The manager numbers below rely on this.
        if (i >= 1 && i < static_cast<int>(Departments.size())) {
            dept = static_cast<std::size_t>(i);
            manager = Int(FirstNo);
        } else if (i >= static_cast<int>(Departments.size())) {
            // Sales can come from either branch, as the fixed 1 or as a drawn 1, which raises its
            // share further. The bounds 0 and 5 are the first and last index of Departments and
            // must change with it.
            dept = random.Chance(45) ? 1 : static_cast<std::size_t>(random.Between(0, 5));
            // Department 3 gives 104, the number of the employee made at i = 3.
            manager = Int(dept == 0 ? FirstNo : FirstNo + static_cast<int>(dept));
        }
        // Integer division spreads the hiring years over the staff: i = 0 starts from 2009 and i =
        // 24 from 2009 + 14 = 2023, so higher numbers tend to be hired later.
        const int year = 2009 + (i * 15) / Count + random.Between(0, 1);
        // The draw adds up to 24,000, so salaries run from 38,000 to 204,000 and stay inside the
        // limits set below.
        const std::int64_t salary = (i == 0  ? 180'000
                                     : i < 6 ? 95'000
                                             : 38'000) +
                                    random.Between(0, 240) * 100;
        // The first six are always active, and for them the short circuit makes no draw from the
        // generator.
        const bool active = i < 6 || !random.Chance(12);
        // Days stop at 28, which exists in every month. Extensions step by 7 and add at most 6, so
        // no two employees share one: they run from 2000 to 2174.
        t.Records.push_back({Int(FirstNo + i), Text(LastName(random)), Text(FirstName(random)),
                             Text(Departments[dept].No), manager,
                             TValue::Date(Day(year, random.Between(1, 12), random.Between(1, 28))),
                             Money(static_cast<double>(salary)),
                             Text(std::to_string(2000 + i * 7 + random.Between(0, 6))),
                             TValue::Bool(active)});
    }
    Require(t, "LastName");
    Require(t, "FirstName");
    Require(t, "DeptNo");
    Require(t, "HireDate");
    SetMin(t, "Salary", Money(20'000));
    SetMax(t, "Salary", Money(250'000));
    SetPicture(t, "Extension", "####");
    SetDefault(t, "Active", TValue::Bool(true));
    t.Indexes.push_back({"", {"DeptNo"}, false});
    t.Indexes.push_back({"", {"Manager"}, false});
    t.Indexes.push_back({"ByName", {"LastName", "FirstName"}, true});
    return t;
}

} // namespace

// Appends to what the database already holds, so a second call would add the tables and the link
// again.
void AddCatalog(TSampleDatabase& database) {
    // One generator serves the whole employee table, so adding or removing a draw there shifts the
    // values of the records that follow.
    TSampleRandom random(0x4D4F524B01ULL);
    database.Tables.push_back(CountryTable());
    database.Tables.push_back(ShipViaTable());
    database.Tables.push_back(DepartmentTable());
    database.Tables.push_back(EmployeeTable(random));
    // Every employee takes DeptNo from the Departments array that also fills DEPARTMT.DB, so each
    // one finds its department.
    database.Links.push_back({"EmpDept", "EMPLOYEE.DB", {"DeptNo"}, "DEPARTMT.DB"});
}

} // namespace samples
