#include "diagram/MapMetrics.h"

#include "platform/Canvas.h"

double ZoomFactor = 1.0;
QString MapFontName = QStringLiteral("Arial");
int BaseFontSize = 8;
int MapFontSize = 8;
int GridStepX = 8;
int GridStepY = 8;
int BaseUnit = 8;
int WidthUnit = 8;
int LineUnit = 8;
int TextMargin = 8;

int RoundUpToMultiple(int Value, int Step) {
    int Result = Step * (Value / Step);
    if (Value % Step != 0)
        Result += Step;
    return Result;
}

int UnitForZoom(double Zoom) {
    return RoundUpToMultiple(Round(Zoom * BaseFontSize), Round(Zoom * GridStepX * 0.5));
}

void ApplyMapFont(platform::TCanvas& Canvas) {
    Canvas.Font.Name = MapFontName;
    Canvas.Font.Size = MapFontSize;
}

void ApplyBaseFont(platform::TCanvas& Canvas) {
    Canvas.Font.Name = MapFontName;
    Canvas.Font.Size = BaseFontSize;
}
