#pragma once

#include <QFont>
#include <QString>
#include <deque>
#include <vector>

// The parts of a banded report, placed in design pixels (96 to the inch) as a report's
// layout gives them; the report scales them to the printer's resolution.

// A face, the characters' height in design pixels and the style.
struct TReportFont {
    QString Name = QStringLiteral("Arial");
    int Height = 11;
    bool Bold = false;
    bool Italic = false;

    // The font at Dpi dots per inch.
    QFont At(int Dpi) const;
};

// What a text shows: its caption, or what the report knows as it prints.
enum class TReportData {
    Caption,
    DateTime,   // the date and time the report was started
    PageNumber, // from 1
    DetailCount // the detail records printed
};

// A text at a place in its band. Width 0: as wide as its text; otherwise the text is cut to
// it and aligned in it.
struct TReportText {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    QString Caption;
    TReportFont Font;
    bool RightAligned = false;
    TReportData Data = TReportData::Caption;
};

// A horizontal line.
struct TReportRule {
    int Left = 0;
    int Top = 0;
    int Length = 0;
    int PenWidth = 1;
};

enum class TBandKind {
    Title,      // once, at the top of the first page
    Detail,     // once for every record
    PageFooter, // at the foot of every page
    Summary     // once, after the last record
};

// One band: its height and what it holds. Texts keep their place in memory while the band
// lives, so that others may point at them.
class TReportBand {
public:
    TReportBand(TBandKind Kind, int Height) : FKind(Kind), FHeight(Height) {}
    TReportBand(const TReportBand&) = delete;
    TReportBand& operator=(const TReportBand&) = delete;

    TBandKind Kind() const { return FKind; }
    int Height() const { return FHeight; }
    void SetHeight(int Height) { FHeight = Height; }

    TReportText& AddText(const TReportText& Text);
    void AddRule(const TReportRule& Rule) { FRules.push_back(Rule); }
    // Takes every text and line out.
    void Clear();

    const std::deque<TReportText>& Texts() const { return FTexts; }
    const std::vector<TReportRule>& Rules() const { return FRules; }

private:
    TBandKind FKind;
    int FHeight;
    std::deque<TReportText> FTexts;
    std::vector<TReportRule> FRules;
};
