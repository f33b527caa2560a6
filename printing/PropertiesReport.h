#pragma once

#include <QString>
#include <vector>

class TPropertiesForm;

// One line of a printed report: a heading or a value, indented by its level.
struct TReportLine {
    int Level = 0;
    QString Text;
    bool Heading = false;
    // Starts a new page: the first line of each table.
    bool NewPage = false;
};

// Which parts of a table's properties print, as the Print Properties Options choose them.
struct TPropertiesChoice {
    bool TableProperties = true;
    bool FieldsList = true;
    bool DetailedInfo = false;
    bool IndexInfo = false;
    bool ValidityCheck = false;
    bool Referentials = true;
    bool OnlyDetail = true; // only the constraints in which the table is the detail
};

// The properties of one table as the properties window shows them, read from that window
// after it has loaded the table (TPropertiesForm::LoadTable): its pages' labels and values,
// field by field and constraint by constraint as the window's lists show them. Pages the
// window hides for the table (no index, no validity check) print nothing.
std::vector<TReportLine> PropertiesReport(TPropertiesForm& Window, const TPropertiesChoice& What);
