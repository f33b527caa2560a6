#include "printing/Qreptab.h"

#include "engine/components/Field.h"
#include "platform/DbFieldText.h"

#include <QFontMetrics>
#include <algorithm>
#include <cmath>

TQRepTabForm* QRepTabForm = nullptr;

namespace {

TReportFont TitleFont(int Height) {
    return {QStringLiteral("Arial"), Height, true, true};
}

const TReportFont LabelFont{QStringLiteral("Arial"), 11, false, false};
const TReportFont BoldFont{QStringLiteral("Arial"), 11, true, false};

} // namespace

TQRepTabForm::TQRepTabForm() {
    MainQuery.SetUniDirectional(true);

    TitleQRBand.AddText({4, 0, 0, QStringLiteral("Table Report"), TitleFont(13)});
    TitleQRLabel =
        &TitleQRBand.AddText({4, 16, 743, QStringLiteral("TitleQRLabel"), TitleFont(13)});
    DataTimeQRSysData =
        &TitleQRBand.AddText({554, 0, 193, {}, TitleFont(11), true, TReportData::DateTime});

    QRBand1.AddText({678, 2, 0, QStringLiteral("Page #"), LabelFont});
    PageNumberQRSysData =
        &QRBand1.AddText({710, 2, 37, {}, LabelFont, true, TReportData::PageNumber});

    SumaryQRBand.AddRule({15, 11, 731, 2});
    SumaryQRBand.AddText({15, 12, 0, QStringLiteral("Printed Records:"), BoldFont});
    QRSysData1 = &SumaryQRBand.AddText({108, 12, 37, {}, BoldFont, true, TReportData::DetailCount});

    TabelaQuickReport.TitleBand = &TitleQRBand;
    TabelaQuickReport.DetailBand = &DetailQRBand;
    TabelaQuickReport.PageFooterBand = &QRBand1;
    TabelaQuickReport.SummaryBand = &SumaryQRBand;
    TabelaQuickReport.DataSource = &MainDataSource;
    TabelaQuickReport.OnFilter = [this](bool& PrintRecord) { MainQRDetailLinkFilter(PrintRecord); };
}

void TQRepTabForm::MainQRDetailLinkFilter(bool& PrintRecord) {
    PrintRecord = true;
    for (const auto& [Field, Label] : FFieldLabels)
        Label->Caption = platform::DisplayText(*Field);
}

void TQRepTabForm::Prepare(const QString& Title, const std::vector<std::string>& Lines,
                           const std::string& Folder) {
    Finish();
    MainQuery.SetDatabaseName(Folder);
    MainQuery.SetSQL(Lines);
    MainQuery.Open();
    TitleQRLabel->Caption = Title;
    TabelaQuickReport.ReportTitle = QStringLiteral("Table Report - ") + Title;
    CreateDetailBand();
}

void TQRepTabForm::Finish() {
    MainQuery.Close();
    FFieldLabels.clear();
    DetailQRBand.Clear();
    DetailQRBand.SetHeight(0);
}

// Each field is its caption and a label as wide as the field's values, side by side across
// the page; a field that does not fit the rest of a line begins the next. A field wider than
// a whole line is cut to it.
void TQRepTabForm::CreateDetailBand() {
    const QFontMetricsF Captions(BoldFont.At(TBandedReport::DesignDpi));
    const QFontMetrics Values(LabelFont.At(TBandedReport::DesignDpi));
    const int Space = Values.horizontalAdvance(u' ');
    const int LineWidth = DetailRight - DetailLeft;
    int X = DetailLeft;
    int Line = 0;
    for (std::size_t I = 0; I < MainQuery.FieldCount(); ++I) {
        engine::TField& Field = MainQuery.Fields(I);
        const QString Caption = QString::fromStdString(Field.FieldName()) + u':';
        // Rounded up with a pixel to spare: the printer's font, scaled from a whole pixel
        // height, can be a little wider than the design's, and a caption is never cut.
        const int CaptionWidth = std::min(
            static_cast<int>(std::ceil(Captions.horizontalAdvance(Caption))) + 1, LineWidth / 2);
        // A character more than the usual width: month names and digits differ in width.
        const int ValueWidth =
            std::clamp(platform::DisplayWidth(Field, Values) + Values.averageCharWidth(), 1,
                       LineWidth - CaptionWidth - Space);
        const int Width = CaptionWidth + Space + ValueWidth;
        if (X > DetailLeft && X + Width > DetailRight) {
            X = DetailLeft;
            ++Line;
        }
        const int Top = Line * DetailLineHeight;
        DetailQRBand.AddText({X, Top, CaptionWidth, Caption, BoldFont});
        TReportText& Label =
            DetailQRBand.AddText({X + CaptionWidth + Space, Top, ValueWidth, {}, LabelFont});
        FFieldLabels.emplace_back(&Field, &Label);
        X += Width + 3 * Space;
    }
    DetailQRBand.SetHeight((Line + 1) * DetailLineHeight + DetailGap);
}
