#pragma once

#include "engine/components/DataSource.h"
#include "engine/components/Query.h"
#include "printing/BandedReport.h"
#include "printing/ReportBands.h"

#include <QString>
#include <string>
#include <utility>
#include <vector>

namespace engine {
class TField;
}

// The layout of the records report, never shown: the report over its own query, with the
// title ("Table Report", the title, the date and time), a detail band made for the query's
// fields, the page footer ("Page #" and the number) and the summary (a line, "Printed
// Records:" and the count). The query reads its rows one at a time, so a long report holds
// one record however many it prints.
class TQRepTabForm {
public:
    TQRepTabForm();
    TQRepTabForm(const TQRepTabForm&) = delete;
    TQRepTabForm& operator=(const TQRepTabForm&) = delete;

    engine::TQuery MainQuery;
    engine::TDataSource MainDataSource{&MainQuery};
    TBandedReport TabelaQuickReport;

    TReportBand TitleQRBand{TBandKind::Title, 69};
    TReportText* TitleQRLabel = nullptr;
    TReportText* DataTimeQRSysData = nullptr;
    TReportBand DetailQRBand{TBandKind::Detail, 0};
    TReportBand QRBand1{TBandKind::PageFooter, 20};
    TReportText* PageNumberQRSysData = nullptr;
    TReportBand SumaryQRBand{TBandKind::Summary, 32};
    TReportText* QRSysData1 = nullptr;

    // The detail link's filter: every record prints, its labels showing the current values.
    void MainQRDetailLinkFilter(bool& PrintRecord);

    // Opens the query of Lines with bare table names in Folder, lays the detail band out for
    // its fields and sets the title. Throws engine::EDatabaseError when the query fails.
    void Prepare(const QString& Title, const std::vector<std::string>& Lines,
                 const std::string& Folder);
    // Closes the query and empties the detail band.
    void Finish();

    // The pairs of query field and the label that shows it, in field order.
    const std::vector<std::pair<engine::TField*, TReportText*>>& FieldLabels() const {
        return FFieldLabels;
    }

    // The detail band's design: the page's printed width, where its captions and labels
    // begin, the height of a line of them and the room between records.
    static constexpr int DetailLeft = 15;
    static constexpr int DetailRight = 746;
    static constexpr int DetailLineHeight = 16;
    static constexpr int DetailGap = 4;

private:
    void CreateDetailBand();

    std::vector<std::pair<engine::TField*, TReportText*>> FFieldLabels;
};

// Created at start-up; lives until the program ends.
extern TQRepTabForm* QRepTabForm;
