/*
 * Draws a table box, either in full on a canvas in box coordinates or as an inverted outline on
 * the map surface while it is dragged. Paint chooses between the two, and afterwards has the box's
 * links draw themselves. Rows, attach points and brackets are all derived from LineUnit,
 * ZoomFactor and the two margins, so a change to one of these formulas has to be carried through
 * the others and through FindEnd, which places the link ends. The separators and brackets are
 * shared by both ways of drawing through an offset.
 */
#include "diagram/LinkPaint.h"
#include "diagram/MapHost.h"
#include "diagram/MapMetrics.h"
#include "diagram/TablePaint.h"
#include "platform/Canvas.h"
#include "platform/ScrollBox.h"

#include <algorithm>
#include <array>
#include <climits>

using platform::TCanvas;
using platform::TColor;
using platform::TPoint;
using platform::TRect;

namespace {

// Characters of the Symbol face's own encoding.
constexpr char16_t SymbolBullet = 0xB7;
constexpr char16_t SymbolArrowUp = 0xAD;
constexpr char16_t SymbolArrowDown = 0xAF;

// The title and each field take one row of this height.
int RowHeight() {
    return 3 * LineUnit;
}

int BracketColumn() {
    return Round(ZoomFactor * BaseFontSize);
}

// The key mark wins over the index mark, and a field with neither gets a blank without an arrow.
// Flags 13 (key, unique, ascending) give the star, m and the up arrow; flags 2 give the bullet,
// three spaces and the down arrow.
QString MarkText(engine::UINT16 Flags) {
    QString Mark;
    if (Flags & ffKey)
        Mark = QStringLiteral("*");
    else if (Flags & ffIndexed)
        Mark = QChar(SymbolBullet);
    else
        return QStringLiteral(" ");
    Mark += (Flags & ffUnique) ? QStringLiteral("m") : QStringLiteral("   ");
    Mark += QChar((Flags & ffAscending) ? SymbolArrowUp : SymbolArrowDown);
    return Mark;
}

void LineFromTo(TCanvas& Canvas, int X1, int Y1, int X2, int Y2) {
    Canvas.MoveTo(X1, Y1);
    Canvas.LineTo(X2, Y2);
}

} // namespace

// With LineUnit 4 a row is 12 high, so K = 0 gives y 6, in the title, and K = 2 gives 6 + 24 = 30,
// the middle of the second field.
TPoint TTablePaint::LeftAttachPoint(int K) const {
    const int Row = RowHeight();
    return {FLeftMargin, Round(Row / 2.0) + Row * K};
}

TPoint TTablePaint::RightAttachPoint(int K) const {
    const int Row = RowHeight();
    return {GetWidth() - FRightMargin, Round(Row / 2.0) + Row * K};
}

void TTablePaint::DrawArrowHead(TCanvas& Canvas, int X, int Y) const {
    const int Aw = Round(ZoomFactor * (BaseFontSize - 2));
    const int Half = Round(Aw * 0.5);
    // The third point lies on the axis, only Half behind the tip, and makes the notch. With Aw = 6
    // the corners are (X, Y), (X+6, Y-3), (X+3, Y) and (X+6, Y+3).
    const std::array<TPoint, 4> Points = {TPoint{X, Y}, TPoint{X + Aw, Y - Half},
                                          TPoint{X + Half, Y}, TPoint{X + Aw, Y + Half}};
    Canvas.Polygon(Points);
}

void TTablePaint::Paint() {
    if (!FPaintEnabled)
        return;
    TCanvas& C = *Canvas();
    // PaintTo writes the title before it measures the type column, so the map font must be on the
    // canvas already.
    ApplyMapFont(C);
    if (FDragging || (!FLinksShown && FHost.SelectionCount() == 1)) {
        // The outline is feedback drawn over the map; the map as its scroll box paints it
        // holds no box here, so that the feedback drawn twice still restores every pixel.
        if (!Parent() || !Parent()->IsPainting(this))
            DrawDragOutline();
        return;
    }
    // Painted by its scroll box for its links alone, the box has nothing of its own to draw.
    if (!(Parent() && Parent()->IsPainting(this) && C.ClipRect().IsEmpty()))
        PaintTo(C);
    if (!FLinksShown)
        return;
    // DrawLinkFeedback runs the same link painting with this pen inverted; here the links must be
    // drawn in copy mode, so the mode is set rather than assumed.
    FHost.SurfaceCanvas().Pen.Mode = platform::pmCopy;
    for (TLinkPaint* Link : OwnLinks())
        if (Link->Visible())
            Link->Paint();
}

TRect TTablePaint::DrawingArea() const {
    TRect Area = BoundsRect();
    if (!FLinksShown)
        return Area;
    // Link extents are in surface coordinates, while the bounds are relative to the visible part
    // of the map, hence the shift by the scroll position.
    const TPoint Scroll{FHost.HorzScrollPosition(), FHost.VertScrollPosition()};
    for (const TLinkPaint* Link : FLinksAsDependent)
        if (Link->Visible())
            Area = Area.United(Link->PaintExtent().Translated(-Scroll.x, -Scroll.y));
    for (const TLinkPaint* Link : FLinksAsMaster)
        if (Link->Visible())
            Area = Area.United(Link->PaintExtent().Translated(-Scroll.x, -Scroll.y));
    return Area;
}

void TTablePaint::PaintTo(TCanvas& C) {
    const int U = LineUnit;
    const int Half = Round(U * 0.5);
    const int Col = BracketColumn();
    const int W = GetWidth();
    const int H = GetHeight();
    const int Left = FLeftMargin;
    const int Right = W - FRightMargin;
    const bool Selected = FHost.IsSelected(this);

    C.Pen.Mode = platform::pmCopy;
    C.Brush = {platform::clWhite, platform::bsSolid};
    C.FillRect({Left, 0, Right, H});
    C.Brush.Color = platform::clGray;
    C.FillRect({Left + 1, 1, Right - 1, 3 * U});
    // Rectangle also fills its inside with the current brush; a solid one would paint over the
    // title bar and body just filled.
    C.Brush.Style = platform::bsClear;
    if (Selected) {
        C.Pen = {platform::clOlive, 2, platform::psDot, platform::pmCopy};
        C.Rectangle(Left + 1, 1, Right, H);
    } else {
        C.Pen = {platform::clBlack, 1, platform::psSolid, platform::pmCopy};
        C.Rectangle(Left, 0, Right, H);
    }
    const TColor LineColor = Selected ? platform::clOlive : platform::clBlack;
    C.Pen = {LineColor, 1, platform::psSolid, platform::pmCopy};
    C.Font.Color = platform::clBlack;

    const int TextX = Left + Round(Col * 0.5);
    C.TextOut(TextX, Half, Title());
    LineFromTo(C, Left, 3 * U, Right, 3 * U);
    const int TypeWidth = TypeColumnWidth(C);
    DrawRowLines(C, 0, 0, TypeWidth);

    // Rows outside the part being painted cost their text for nothing. A canvas that
    // cannot tell its clip gets every row.
    const TRect Clip = C.ClipRect();
    // With U = 4, Half is 2: the first text is at 14, its row top at 12, and each step adds 12,
    // giving row tops 12, 24, 36.
    int TextY = Half + 3 * U;
    for (int I = 0; I < FieldCount(); ++I) {
        // A row that merely touches the clip is skipped: the row from 12 to 24 is not drawn for a
        // clip that starts at 24.
        const int RowTop = TextY - Half;
        if (Clip.IsEmpty() || (RowTop < Clip.Bottom && RowTop + 3 * U > Clip.Top))
            DrawFieldRow(C, TextX, TextY, Right, I, TypeWidth);
        TextY += 2 * Half + 2 * U;
    }
    DrawBrackets(C, 0, 0, LineColor, FHost.CrossPointsShown());
    C.Brush.Style = platform::bsClear;
}

void TTablePaint::DrawRowLines(TCanvas& Canvas, int X0, int Y0, int TypeWidth) {
    const int U = LineUnit;
    const int Half = Round(U * 0.5);
    const int Left = X0 + FLeftMargin;
    const int Right = X0 + GetWidth() - FRightMargin;
    if (FHost.FieldTypesShown())
        LineFromTo(Canvas, Right - TypeWidth, Y0 + 3 * U, Right - TypeWidth, Y0 + GetHeight());
    int TextY = Half + 3 * U;
    // One separator fewer than there are fields, as the frame closes the last row. Three fields
    // with U = 4 give lines at 24 and 36 below Y0.
    for (int I = 0; I + 1 < FieldCount(); ++I) {
        TextY += 2 * Half + 2 * U;
        LineFromTo(Canvas, Left, Y0 + TextY - Half, Right, Y0 + TextY - Half);
    }
}

void TTablePaint::DrawFieldLine(TCanvas& Canvas, int DX, const TRect& TextRect, int Index, int DY) {
    // Measuring also puts the map font on the canvas, and that is the font DrawFieldRow saves and
    // goes back to.
    const int TypeWidth = TypeColumnWidth(Canvas);
    DrawFieldRow(Canvas, TextRect.Left + DX, TextRect.Top + DY, TextRect.Right + DX, Index,
                 TypeWidth);
}

// The type column's width comes from the caller, which measures it once for all rows.
void TTablePaint::DrawFieldRow(TCanvas& Canvas, int X, int Y, int Xr, int Index, int TypeWidth) {
    const TFieldEntry& Entry = FieldEntry(Index);
    // Only the face name and colour change for the mark, so it keeps the map font's size. The copy
    // must be restored after the mark's width is measured and before the name is written.
    const platform::TFont MapFont = Canvas.Font;
    Canvas.Font.Name = QStringLiteral("Symbol");
    Canvas.Font.Color = platform::clBlack;
    Canvas.TextOut(X, Y, MarkText(Entry.Flags()));
    // The widest mark, so that the names line up under each other.
    const int M = Canvas.TextWidth(QStringLiteral("*m") + QChar(SymbolArrowUp));
    Canvas.Font = MapFont;
    Canvas.Font.Color = platform::clBlack;

    Canvas.TextOut(X + M, Y, QStringLiteral(" ") + Entry.Name());
    if (!FHost.FieldTypesShown())
        return;
    QString TypeText = QStringLiteral(" ") + Entry.TypeCode;
    // A size of 1 is left out; a size of 20 adds " (20)" after the type code.
    if (Entry.SizeText != QLatin1String("1"))
        TypeText += QStringLiteral(" (") + Entry.SizeText + QStringLiteral(")");
    Canvas.TextOut(Xr - TypeWidth, Y, TypeText);
}

void TTablePaint::DrawBrackets(TCanvas& Canvas, int X0, int Y0, TColor Fill, bool CrossPoints) {
    const int Col = BracketColumn();
    const int R = ZoomFactor == 1.0 ? 2 : 1;
    // Each side counts its own columns, in list order. With Col = 8 the second dependent
    // constraint reaches 16 to the right and the first master one 8 to the left. A constraint
    // without fields still uses up a column, and FindEnd counts the same way, so links end at the
    // right bracket.
    int E = 0;
    int Mc = 0;
    for (const engine::RINTDesc& D : FRefIntegrities) {
        const bool Dependent = D.eType == engine::rintDEPENDENT;
        if (!Dependent && D.eType != engine::rintMASTER)
            continue;
        // The bracket's outer end: its column, counted outwards from the body.
        const int Reach = Dependent ? Col * ++E : -Col * ++Mc;
        const int Count = std::min<int>(D.iFldCount, static_cast<int>(engine::DBIMAXFLDSINKEY));
        int MinY = INT_MAX;
        int MaxY = INT_MIN;
        TPoint P;
        for (int J = 0; J < Count; ++J) {
            const int K = D.aiThisTabFld[J];
            P = (Dependent ? RightAttachPoint(K) : LeftAttachPoint(K)) + TPoint{X0, Y0};
            MinY = std::min(MinY, P.y);
            MaxY = std::max(MaxY, P.y);
            LineFromTo(Canvas, P.x, P.y, P.x + Reach, P.y);
            if (Dependent) {
                Canvas.Brush = {Fill, platform::bsSolid};
                DrawArrowHead(Canvas, P.x, P.y);
                Canvas.Brush.Style = platform::bsClear;
            }
        }
        if (Count == 0)
            continue;
        // One pixel short of the full reach, where the stub's last pixel lies when LineTo leaves
        // out its end point: from x 100, a reach of 16 gives 115 and one of -8 gives 93.
        const int Cx = P.x + Reach + (Dependent ? -1 : 1);
        if (Count > 1)
            LineFromTo(Canvas, Cx, MinY, Cx, MaxY);
        if (CrossPoints) {
            // For rows at 18 and 42 Cy is 18 + 13 = 31. With R = 2 the ellipse runs from 29 to 32,
            // around 30, the middle that FindEnd returns.
            const int Cy = MinY + Round((MaxY - MinY + 2) * 0.5);
            Canvas.Brush = {Fill, platform::bsSolid};
            Canvas.Ellipse(Cx - R, Cy - R, Cx + R, Cy + R - 1);
            Canvas.Brush.Style = platform::bsClear;
        }
    }
}

// Drawn inverted on the map surface, so that drawing it again at the same place erases it.
void TTablePaint::DrawDragOutline() {
    TCanvas& S = FHost.SurfaceCanvas();
    const int U = LineUnit;
    int X0 = GetLeft() + FHost.HorzScrollPosition();
    int Y0 = GetTop() + FHost.VertScrollPosition();
    // Integer division drops the remainder: 37 with a step of 8 becomes 32. A step of zero or less
    // leaves its axis unsnapped and avoids a division by zero. UpdateLinkPoints snaps in the same
    // way, so that the links meet this outline.
    if (FHost.SnapToGridChecked()) {
        if (FHost.SnapStepX() > 0)
            X0 = X0 / FHost.SnapStepX() * FHost.SnapStepX();
        if (FHost.SnapStepY() > 0)
            Y0 = Y0 / FHost.SnapStepY() * FHost.SnapStepY();
    }
    const int Left = X0 + FLeftMargin;
    const int Right = X0 + GetWidth() - FRightMargin;

    S.Pen = {platform::clBlack, 1, platform::psSolid, platform::pmNot};
    S.Brush.Style = platform::bsClear;
    S.Rectangle(Left, Y0, Right, Y0 + GetHeight());
    LineFromTo(S, Left, Y0 + 3 * U, Right, Y0 + 3 * U);
    // In a group drag each box shows just its frame and title line.
    if (FHost.SelectionCount() <= 1) {
        DrawRowLines(S, X0, Y0, TypeColumnWidth(S));
        DrawBrackets(S, X0, Y0, platform::clOlive, FHost.CrossPointsShown());
        // Has to come last, because it leaves the pen in copy mode and anything drawn after it
        // would not be inverted.
        if (FLinksShown)
            DrawLinkFeedback();
    }
    S.Pen.Mode = platform::pmCopy;
}
