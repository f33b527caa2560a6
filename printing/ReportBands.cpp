/*
 * Scales a report font to a resolution and keeps the texts of a band.
 */
#include "printing/ReportBands.h"

#include "platform/CanvasFont.h"

#include <cmath>

QFont TReportFont::At(int Dpi) const {
    // A height of 11 at 600 dpi gives 68.75, rounded to 69.
    QFont Font = platform::MakeFormFont(Name, static_cast<int>(std::lround(Height * Dpi / 96.0)));
    Font.setBold(Bold);
    Font.setItalic(Italic);
    // Unhinted, the text keeps its design width at every resolution.
    Font.setKerning(false);
    Font.setHintingPreference(QFont::PreferNoHinting);
    return Font;
}

TReportText& TReportBand::AddText(const TReportText& Text) {
    FTexts.push_back(Text);
    return FTexts.back();
}

// Pointers to the band's texts dangle after this; the height stays.
void TReportBand::Clear() {
    FTexts.clear();
    FRules.clear();
}
