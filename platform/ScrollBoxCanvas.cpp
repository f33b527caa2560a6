/*
 * Draws for a control, or for the scroll box itself, into the box's backing image through a
 * shifted origin and a clip. Painter and pixel access first have the box ready its image, then
 * work inside the clip the box supplies. What changed is then handed to the box for display,
 * except while Update is painting that control.
 */
#include "platform/ScrollBoxCanvas.h"

#include "platform/ScrollBox.h"

namespace platform {

TControlCanvas::TControlCanvas(TControl* Control) : FControl(Control) {}

TControlCanvas::TControlCanvas(TScrollBox* Box) : FBox(Box) {}

TControlCanvas::~TControlCanvas() = default;

TScrollBox* TControlCanvas::Box() const {
    return FControl ? FControl->Parent() : FBox;
}

TColorScheme TControlCanvas::ColorScheme() const {
    const TScrollBox* box = Box();
    return box ? box->ColorScheme() : TColorScheme::Desktop;
}

TPoint TControlCanvas::Origin() const {
    return FControl ? TPoint{FControl->Left(), FControl->Top()} : TPoint{};
}

QRegion TControlCanvas::Clip() const {
    TScrollBox* box = Box();
    return box ? box->CanvasClip(FControl) : QRegion();
}

TRect TControlCanvas::ClipRect() {
    const TPoint origin = Origin();
    return TRect::FromQRect(Clip().boundingRect()).Translated(-origin.x, -origin.y);
}

TColor TControlCanvas::GetPixel(int X, int Y) {
    TScrollBox* box = Box();
    if (!box)
        return clNone;
    box->EnsureImage();
    return ReadImagePixel(box->FImage, Origin(), Clip(), X, Y);
}

void TControlCanvas::SetPixel(int X, int Y, TColor Color) {
    TScrollBox* box = Box();
    if (!box)
        return;
    box->EnsureImage();
    if (WriteImagePixel(box->FImage, Origin(), Clip(), X, Y, QtColor(Color)))
        Show({X, Y, X + 1, Y + 1});
}

QPainter* TControlCanvas::BeginDraw() {
    TScrollBox* box = Box();
    if (!box)
        return nullptr;
    box->EnsureImage();
    const QRegion clip = Clip();
    // begin is tried last, so a null image or an empty clip returns without opening the painter.
    if (box->FImage.isNull() || clip.isEmpty() || !FPainter.begin(&box->FImage))
        return nullptr;
    // Set before translate, because Qt reads the region in the coordinates current at this call
    // and Clip is in client coordinates; for a control at (30, 10) the clip would otherwise shift
    // by that much.
    FPainter.setClipRegion(clip);
    const TPoint origin = Origin();
    FPainter.translate(origin.x, origin.y);
    return &FPainter;
}

void TControlCanvas::EndDraw(QPainter* Painter, const TRect& Touched) {
    // Ended first, so the image has no open painter when the box shows it.
    Painter->end();
    Show(Touched);
}

void TControlCanvas::Show(const TRect& Touched) const {
    TScrollBox* box = Box();
    // The control being painted by Update is shown with the rest of the queue.
    if (!box || box->IsBeingPainted(FControl))
        return;
    const TPoint origin = Origin();
    box->ShowRect(Touched.Translated(origin.x, origin.y));
}

} // namespace platform
