/*
 * Exercises a scroll box that paints its child controls into one backing image, hands mouse events
 * to them and scrolls them. Invalidating queues an area, and Update or the event loop then paints
 * the children that touch it, from the back of the stacking order to the front. Most tests draw a
 * marker colour straight into the image, trigger an update and read pixels back to see what was
 * repainted. Mouse tests feed simulated events in box coordinates and compare what the handlers
 * receive in control coordinates. The scrolling tests follow child positions, which shift against
 * the scroll position, and the range computed from them.
 */
#include "platform/Canvas.h"
#include "platform/PaintBox.h"
#include "platform/ScrollBox.h"
#include "platform/ScrollBoxCustomControl.h"

#include <QCoreApplication>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace platform;

namespace {

// QColor::rgb() gives an opaque value, the form in which At() returns a pixel, so the two compare
// directly.
QRgb Rgb(TColor color) {
    return ColorToQColor(color).rgb();
}

// A scroll box shown on the offscreen screen with everything queued so far painted.
std::unique_ptr<TScrollBox> ShownBox(int width = 300, int height = 200) {
    auto box = std::make_unique<TScrollBox>();
    // Without a frame the client area starts at the box's corner and has its full size, so test
    // coordinates are also backing image coordinates.
    box->setFrameShape(QFrame::NoFrame);
    box->SetColor(clWhite);
    box->resize(width, height);
    box->show();
    // Showing and resizing deliver events that can queue painting. They are handled first, so that
    // the Update after them leaves nothing behind to disturb a test.
    QCoreApplication::processEvents();
    box->Update();
    return box;
}

// A paint box that fills what it may paint with one colour and notes when it paints.
TPaintBox* FillingBox(TScrollBox* box, TRect bounds, TColor color,
                      std::vector<std::string>* log = nullptr, std::string name = {}) {
    auto* paintBox = new TPaintBox(box);
    paintBox->SetBounds(bounds.Left, bounds.Top, bounds.Width(), bounds.Height());
    // The log is captured by pointer and must still exist whenever the box paints. The name is
    // copied, since the handler outlives this call.
    paintBox->OnPaint = [paintBox, color, log, name](QObject*) {
        if (log)
            log->push_back(name);
        paintBox->Canvas()->Brush.Color = color;
        // During an update the clip rectangle is the bounds of the queued part of the control;
        // outside one it is the whole control.
        paintBox->Canvas()->FillRect(paintBox->Canvas()->ClipRect());
    };
    return paintBox;
}

// Reads the backing image rather than the screen, so a result shows what was painted without
// waiting for the window system. The point is in box coordinates and must lie inside the image.
QRgb At(const TScrollBox& box, int x, int y) {
    return box.BackingImage().pixel(x, y);
}

} // namespace

TEST(ScrollBox, UpdatePaintsChildrenInStackingOrderOnlyInsideTheQueue) {
    auto box = ShownBox();
    std::vector<std::string> log;
    FillingBox(box.get(), {0, 0, 300, 200}, clSilver, &log, "surface");
    // Overlaps the next box in 80..120 by 60..100. The point 100,80 lies in both and tells which
    // one painted last.
    TPaintBox* lower = FillingBox(box.get(), {20, 20, 120, 100}, clRed, &log, "lower");
    FillingBox(box.get(), {80, 60, 180, 140}, clBlue, &log, "upper");
    FillingBox(box.get(), {250, 150, 290, 190}, clLime, &log, "elsewhere");
    box->Update();
    ASSERT_EQ(log, (std::vector<std::string>{"surface", "lower", "upper", "elsewhere"}));
    EXPECT_EQ(At(*box, 100, 80), Rgb(clBlue));

    // A marker over everything shows what the next updates paint.
    box->Canvas()->Brush.Color = clYellow;
    // Drawing through the box's own canvas queues nothing, so the yellow stays until an update
    // paints over it.
    box->Canvas()->FillRect({0, 0, 300, 200});
    log.clear();
    // This area touches the surface and both overlapping boxes but not the one at 250,150, which
    // therefore must not appear in the log. The upper box covers the area completely, so the whole
    // of it ends up blue.
    const TRect queued{90, 70, 130, 110};
    box->Invalidate(queued, false);
    box->Update();
    EXPECT_EQ(log, (std::vector<std::string>{"surface", "lower", "upper"}));
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x)
            ASSERT_EQ(At(*box, x, y), Rgb(queued.Contains({x, y}) ? clBlue : clYellow))
                << x << "," << y;

    // Reordering queues the control's area; now it paints last.
    log.clear();
    // Moves the control from index 1 to index 3, the top of the four, and queues its area, 20,20
    // to 120,100.
    lower->BringToFront();
    EXPECT_EQ(box->IndexOf(lower), 3);
    box->Update();
    EXPECT_EQ(log, (std::vector<std::string>{"surface", "upper", "lower"}));
    EXPECT_EQ(At(*box, 100, 80), Rgb(clRed));
    EXPECT_EQ(At(*box, 25, 25), Rgb(clRed));
    // Right of the raised control, so this pixel was not queued again and keeps the blue of the
    // earlier update.
    EXPECT_EQ(At(*box, 125, 105), Rgb(clBlue));
    // Inside the upper box but in neither queued area, so the marker is still there.
    EXPECT_EQ(At(*box, 150, 120), Rgb(clYellow));
    EXPECT_TRUE(box->QueuedRegion().isEmpty());
}

TEST(ScrollBox, UpdateClipsEachChildToItsPartOfTheQueue) {
    auto box = ShownBox();
    box->Canvas()->Brush.Color = clYellow;
    box->Canvas()->FillRect({0, 0, 300, 200});
    std::vector<TRect> clips;
    auto* paintBox = new TPaintBox(box.get());
    paintBox->SetBounds(50, 40, 100, 80);
    paintBox->OnPaint = [&](QObject*) {
        clips.push_back(paintBox->Canvas()->ClipRect());
        paintBox->Canvas()->Brush.Color = clRed;
        // Fills far beyond the control on purpose, so that only the clipping decides which pixels
        // turn red.
        paintBox->Canvas()->FillRect({-50, -50, 500, 500});
    };
    // Paints what creating the control queued. That call of the handler is not part of the check,
    // so its clip is dropped.
    box->Update();
    clips.clear();
    // The box's canvas still has its yellow brush, as the handler set the red one on the control's
    // own canvas.
    box->Canvas()->FillRect({0, 0, 300, 200});

    // The control covers 50,40 to 150,120. This part meets it in 0,0 to 10,20 of its own
    // coordinates and the next in 90,60 to 100,80. One paint serves both, with their common bounds
    // as clip rectangle, while pixels between the parts stay untouched.
    box->Invalidate({0, 0, 60, 60}, false);
    box->Invalidate({140, 100, 200, 200}, false);
    box->Update();
    ASSERT_EQ(clips.size(), 1u);
    EXPECT_EQ(clips[0], (TRect{0, 0, 100, 80})); // the bounds of both parts, control coordinates
    EXPECT_EQ(At(*box, 55, 45), Rgb(clRed));
    EXPECT_EQ(At(*box, 145, 115), Rgb(clRed));
    EXPECT_EQ(At(*box, 100, 80), Rgb(clYellow)); // inside the control, outside the queue
    EXPECT_EQ(At(*box, 45, 45), Rgb(clYellow));  // inside the queue, outside the control
}

TEST(ScrollBox, ErasingFillsWithTheColourBeforeChildrenPaint) {
    auto box = ShownBox();
    box->Canvas()->Brush.Color = clYellow;
    box->Canvas()->FillRect({0, 0, 300, 200});
    // Changing the colour queues the whole box for erasing, so no Invalidate is needed before the
    // update.
    box->SetColor(clAppWorkSpace);
    box->Update();
    EXPECT_EQ(At(*box, 10, 10), Rgb(clAppWorkSpace));

    box->SetColor(clWhite);
    box->Update();
    box->Canvas()->Brush.Color = clYellow;
    box->Canvas()->FillRect({0, 0, 300, 200});
    // The second argument asks for erasing. This area turns white, while the next one is queued
    // without it and, with no child there to paint, keeps its yellow.
    box->Invalidate({0, 0, 50, 50}, true);
    box->Invalidate({100, 0, 150, 50}, false);
    box->Update();
    EXPECT_EQ(At(*box, 10, 10), Rgb(clWhite));
    EXPECT_EQ(At(*box, 110, 10), Rgb(clYellow));
}

TEST(ScrollBox, QueueIsPaintedWhenTheEventLoopRuns) {
    auto box = ShownBox();
    TPaintBox* child = FillingBox(box.get(), {10, 10, 60, 60}, clNavy);
    box->Update();
    child->Canvas()->Brush.Color = clYellow;
    child->Canvas()->FillRect(child->ClientRect());
    // Only queues the area: the yellow is still there on the next line and gives way once the
    // event loop has run.
    child->Invalidate();
    EXPECT_EQ(At(*box, 20, 20), Rgb(clYellow));
    QCoreApplication::processEvents();
    EXPECT_EQ(At(*box, 20, 20), Rgb(clNavy));
}

TEST(ScrollBox, CanvasOutsideUpdateDrawsStraightInClippedToTheControl) {
    auto box = ShownBox();
    auto* child = new TPaintBox(box.get());
    // In box coordinates the control covers columns 30 to 69 and rows 20 to 49, which is where the
    // pixel positions below come from.
    child->SetBounds(30, 20, 40, 30);
    box->Update();
    TCanvas* canvas = child->Canvas();
    EXPECT_EQ(canvas->ClipRect(), (TRect{0, 0, 40, 30}));
    canvas->Pen.Color = clRed;
    // The line starts left of the control and ends right of it. Only columns 30 to 69 of box row
    // 20 + 5 = 25 may change.
    canvas->MoveTo(-10, 5);
    canvas->LineTo(100, 5);
    EXPECT_EQ(At(*box, 30, 25), Rgb(clRed));
    EXPECT_EQ(At(*box, 69, 25), Rgb(clRed));
    EXPECT_EQ(At(*box, 29, 25), Rgb(clWhite));
    EXPECT_EQ(At(*box, 70, 25), Rgb(clWhite));
    // A line running left keeps its start pixel and leaves out its end, there too.
    canvas->MoveTo(35, 10);
    // Draws control columns 35 down to 21, which are box columns 65 down to 51; the end point at
    // 50 stays white.
    canvas->LineTo(20, 10);
    EXPECT_EQ(At(*box, 65, 30), Rgb(clRed));
    EXPECT_EQ(At(*box, 51, 30), Rgb(clRed));
    EXPECT_EQ(At(*box, 50, 30), Rgb(clWhite));
    canvas->SetPixel(1, 1, clBlue);
    EXPECT_EQ(canvas->GetPixel(1, 1), clBlue);
    EXPECT_EQ(At(*box, 31, 21), Rgb(clBlue));
    // Outside the control the answer is clNone, even though the box has a pixel at that place.
    EXPECT_EQ(canvas->GetPixel(-1, 1), clNone);
}

TEST(ScrollBox, InvertingTwiceOnTheSurfaceRestoresEveryPixelOfTheBackingImage) {
    auto box = ShownBox();
    auto* surface = new TPaintBox(box.get());
    surface->SetBounds(0, 0, 600, 400);
    // Dotted lines and single points give the image fine detail, so that one pixel left inverted
    // would show in the comparison.
    surface->OnPaint = [surface](QObject*) {
        TCanvas* c = surface->Canvas();
        c->Pen.Style = psDot;
        c->Pen.Color = clBlue;
        for (int x = 13; x < 600; x += 41) {
            c->MoveTo(x, 0);
            c->LineTo(x, 400);
        }
        for (int y = 31; y < 400; y += 32)
            for (int x = 31; x < 600; x += 32)
                c->SetPixel(x, y, clBlue);
        c->Pen.Style = psSolid;
    };
    auto* table = FillingBox(box.get(), {40, 30, 140, 110}, clGray);
    (void)table;
    box->Update();
    // A deep copy, so that drawing into the backing image afterwards cannot change the reference.
    const QImage before = box->BackingImage().copy();

    TCanvas* c = surface->Canvas();
    // Each of these modes undoes itself when the same pixels are drawn again. With pmXor and
    // olive, whose red part is 128, a red value of 255 becomes 255 xor 128 = 127 and then 127 xor
    // 128 = 255. This holds only if both passes touch exactly the same pixels, dots included.
    for (TPenMode mode : {pmNot, pmXor, pmNotXor}) {
        c->Pen.Mode = mode;
        c->Pen.Color = clOlive;
        // Without a brush Rectangle draws just the outline, as a rubber band does.
        c->Brush.Style = bsClear;
        for (int pass = 0; pass < 2; ++pass) {
            c->Pen.Style = psDot; // rubber band
            c->Rectangle(35, 25, 210, 160);
            c->Pen.Style = psSolid; // box outline and a link segment
            c->Rectangle(50, 40, 150, 120);
            c->MoveTo(150, 80);
            c->LineTo(280, 190);
            // Shows that the first pass did change the image; otherwise a canvas that draws
            // nothing would pass too.
            if (pass == 0) {
                EXPECT_NE(box->BackingImage(), before);
            }
        }
        // The paint handler sets no pen mode of its own and uses this same canvas, so a mode left
        // here would also affect its painting.
        c->Pen.Mode = pmCopy;
        EXPECT_EQ(box->BackingImage(), before) << "mode " << mode;
    }
}

TEST(ScrollBox, MouseCaptureKeepsMovesAndTheReleaseWithThePressedControl) {
    auto box = ShownBox();
    struct Event {
        std::string Who, What;
        TShiftState Shift;
        int X, Y;
    };
    std::vector<Event> events;
    // The name is captured by value because the handlers run after this call has returned. The
    // event list is shared by reference, so it keeps the order across controls.
    auto watch = [&events](TControl* control, std::string name) {
        control->OnMouseDown = [&events, name](QObject*, TMouseButton, TShiftState s, int x,
                                               int y) {
            events.push_back({name, "down", s, x, y});
        };
        control->OnMouseMove = [&events, name](QObject*, TShiftState s, int x, int y) {
            events.push_back({name, "move", s, x, y});
        };
        control->OnMouseUp = [&events, name](QObject*, TMouseButton, TShiftState s, int x, int y) {
            events.push_back({name, "up", s, x, y});
        };
    };
    auto* a = new TPaintBox(box.get());
    a->SetBounds(10, 10, 50, 50);
    auto* b = new TPaintBox(box.get());
    b->SetBounds(100, 10, 50, 50);
    watch(a, "a");
    watch(b, "b");
    box->OnMouseMove = [&events](QObject* sender, TShiftState s, int x, int y) {
        EXPECT_NE(dynamic_cast<TScrollBox*>(sender), nullptr);
        events.push_back({"box", "move", s, x, y});
    };

    // The press at 20,30 is over a, whose corner is at 10,10, so a receives 10,20 and holds the
    // mouse from here on.
    box->SimulateMouse(TScrollBox::maDown, mbLeft, ssLeft | ssShift, {20, 30});
    EXPECT_EQ(box->CaptureControl(), a);
    box->SimulateMouse(TScrollBox::maMove, mbLeft, ssLeft, {120, 30});  // over b
    box->SimulateMouse(TScrollBox::maMove, mbLeft, ssLeft, {250, 150}); // over nothing
    // The shift state no longer holds ssLeft, as the button is already up. The release still goes
    // to a, at 110 - 10 = 100, and ends the capture.
    box->SimulateMouse(TScrollBox::maUp, mbLeft, 0, {110, 20});         // released over b
    EXPECT_EQ(box->CaptureControl(), nullptr);
    // With nothing captured the position decides again: b gets 120 - 100 = 20, and the next move,
    // over no child, goes to the box in its own coordinates.
    box->SimulateMouse(TScrollBox::maMove, mbLeft, 0, {120, 30});
    box->SimulateMouse(TScrollBox::maMove, mbLeft, 0, {250, 150});

    // Stops here on a wrong count, since the loop below indexes the expected lists by event.
    ASSERT_EQ(events.size(), 6u);
    const std::vector<std::string> who = {"a", "a", "a", "a", "b", "box"};
    const std::vector<std::string> what = {"down", "move", "move", "up", "move", "move"};
    for (size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(events[i].Who, who[i]) << i;
        EXPECT_EQ(events[i].What, what[i]) << i;
    }
    EXPECT_EQ(events[0].Shift, ssLeft | ssShift);
    EXPECT_EQ(events[0].X, 10);
    EXPECT_EQ(events[0].Y, 20);
    EXPECT_EQ(events[1].X, 110); // a's coordinates, beyond its right edge
    EXPECT_EQ(events[2].X, 240);
    EXPECT_EQ(events[2].Y, 140);
    EXPECT_EQ(events[3].Shift, 0u);
    EXPECT_EQ(events[3].X, 100);
    EXPECT_EQ(events[4].X, 20);
    EXPECT_EQ(events[5].X, 250);
}

TEST(ScrollBox, PressGoesToTheTopmostControlUnderTheMouseOrToTheBox) {
    auto box = ShownBox();
    std::vector<std::string> pressed;
    auto* surface = new TPaintBox(box.get());
    surface->SetBounds(0, 0, 200, 150);
    auto* table = new TPaintBox(box.get());
    table->SetBounds(20, 20, 60, 40);
    auto* link = new TCustomControl(box.get());
    // It is created last and so lies on top. If it could be hit, it would take every click meant
    // for the controls below.
    link->SetBounds(0, 0, 300, 200); // ignored: a control without an area is never hit
    surface->OnMouseDown = [&](QObject*, TMouseButton, TShiftState, int, int) {
        pressed.push_back("surface");
    };
    table->OnMouseDown = [&](QObject*, TMouseButton b, TShiftState, int, int) {
        pressed.push_back(b == mbRight ? "table right" : "table");
    };
    link->OnMouseDown = [&](QObject*, TMouseButton, TShiftState, int, int) {
        pressed.push_back("link");
    };
    box->OnMouseDown = [&](QObject*, TMouseButton, TShiftState, int, int) {
        pressed.push_back("box");
    };
    // Each click includes the release, since a press captures the mouse and would draw the next
    // one to the same control.
    auto click = [&](TMouseButton button, TPoint p) {
        const TShiftState held = button == mbLeft ? ssLeft : ssRight;
        box->SimulateMouse(TScrollBox::maDown, button, held, p);
        box->SimulateMouse(TScrollBox::maUp, button, 0, p);
    };
    click(mbLeft, {30, 30});
    click(mbRight, {30, 30});
    click(mbLeft, {150, 100});
    click(mbLeft, {250, 180});
    // Behind the surface the table is covered, so the same point now reaches the surface.
    table->SendToBack();
    click(mbLeft, {30, 30});
    table->BringToFront();
    // Back on top but hidden, the table must not be hit, and the press falls through to the
    // surface again.
    table->Hide();
    click(mbLeft, {30, 30});
    EXPECT_EQ(pressed, (std::vector<std::string>{"table", "table right", "surface", "box",
                                                 "surface", "surface"}));
}

TEST(ScrollBox, TheCursorIsTheOneOfTheControlUnderTheMouse) {
    auto box = ShownBox();
    auto* child = new TPaintBox(box.get());
    child->SetBounds(10, 10, 50, 50);
    child->SetCursor(crCross);
    // A move over the child gives the viewport the child's cursor; the later one over bare box
    // brings back the arrow.
    box->SimulateMouse(TScrollBox::maMove, mbLeft, 0, {20, 20});
    EXPECT_EQ(box->viewport()->cursor().shape(), Screen().Cursors(crCross).shape());
    box->SimulateMouse(TScrollBox::maMove, mbLeft, 0, {200, 150});
    EXPECT_EQ(box->viewport()->cursor().shape(), Qt::ArrowCursor);
}

TEST(ScrollBox, DoubleClickRunsDblClickThenAPressWithDouble) {
    auto box = ShownBox();
    auto* child = new TPaintBox(box.get());
    child->SetBounds(0, 0, 100, 100);
    std::vector<std::string> seen;
    child->OnDblClick = [&](QObject*) { seen.push_back("dblclick"); };
    child->OnMouseDown = [&](QObject*, TMouseButton, TShiftState s, int, int) {
        // Compares the whole shift state, so a missing ssLeft or an extra flag would be logged as
        // a plain "down".
        seen.push_back(s == (ssLeft | ssDouble) ? "down double" : "down");
    };
    box->SimulateMouse(TScrollBox::maDown, mbLeft, ssLeft, {5, 5});
    box->SimulateMouse(TScrollBox::maUp, mbLeft, 0, {5, 5});
    // This one event yields two entries: OnDblClick runs first, then OnMouseDown with ssDouble
    // set.
    box->SimulateMouse(TScrollBox::maDown, mbLeft, ssLeft | ssDouble, {5, 5});
    box->SimulateMouse(TScrollBox::maUp, mbLeft, 0, {5, 5});
    EXPECT_EQ(seen, (std::vector<std::string>{"down", "dblclick", "down double"}));
}

TEST(ScrollBox, ConfinementKeepsReportedPositionsInsideTheArea) {
    auto box = ShownBox();
    auto* child = new TPaintBox(box.get());
    child->SetBounds(10, 10, 50, 50);
    std::vector<TPoint> moves;
    child->OnMouseMove = [&](QObject*, TShiftState, int x, int y) { moves.push_back({x, y}); };
    child->OnMouseDown = [&](QObject*, TMouseButton, TShiftState, int, int) {
        // The area is 303 by 203. Its right and bottom edges are excluded, so the last position
        // reported is 302,202.
        box->ConfineMouse({0, 0, box->ClientWidth() + 3, box->ClientHeight() + 3});
    };
    child->OnMouseUp = [&](QObject*, TMouseButton, TShiftState, int, int) {
        box->ReleaseMouseConfinement();
    };
    box->SimulateMouse(TScrollBox::maDown, mbLeft, ssLeft, {20, 20});
    // Held inside the area, -40,500 becomes 0,202. The child captured the mouse, so it sees this
    // relative to its corner: 0 - 10 = -10 and 202 - 10 = 192.
    box->SimulateMouse(TScrollBox::maMove, mbLeft, ssLeft, {-40, 500});
    box->SimulateMouse(TScrollBox::maUp, mbLeft, 0, {20, 20});
    EXPECT_FALSE(box->MouseConfined());
    // The capture ended with the release and this point is not over the child, so the child hears
    // nothing of it.
    box->SimulateMouse(TScrollBox::maMove, mbLeft, 0, {-5, 20}); // no longer held in
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0], (TPoint{0 - 10, 200 + 2 - 10}));
}

TEST(ScrollBox, ScrollingMovesTheChildrenAndTheRangeFollowsThem) {
    auto box = ShownBox(300, 200);
    auto* surface = new TPaintBox(box.get());
    auto* table = new TPaintBox(box.get());
    table->SetBounds(400, 300, 80, 40);
    // Has no area, so it adds nothing to the range: 480 is the table's right edge, 400 + 80.
    new TCustomControl(box.get());
    EXPECT_EQ(box->HorzScrollBar().Range(), 480);
    surface->SetBounds(0, 0, 2000, 1500);
    EXPECT_EQ(box->HorzScrollBar().Range(), 2000);
    EXPECT_EQ(box->VertScrollBar().Range(), 1500);
    EXPECT_TRUE(box->HorzScrollBar().IsScrollBarVisible());
    QCoreApplication::processEvents(); // the scroll bars take their room

    // Scrolling changes the children's own coordinates: the table goes from 400 to 400 - 100 =
    // 300, and from 300 to 300 - 60 = 240 vertically.
    box->HorzScrollBar().SetPosition(100);
    box->VertScrollBar().SetPosition(60);
    EXPECT_EQ(box->HorzScrollBar().Position(), 100);
    EXPECT_EQ(surface->Left(), -100);
    EXPECT_EQ(surface->Top(), -60);
    EXPECT_EQ(table->Left(), 300);
    EXPECT_EQ(table->Top(), 240);
    EXPECT_EQ(box->HorzScrollBar().Range(), 2000); // the same content, seen from elsewhere

    // Positions stop where the content's far edge meets the client area.
    box->HorzScrollBar().SetPosition(100000);
    // The client width is read from the box because the vertical scroll bar takes part of the 300
    // pixels.
    EXPECT_EQ(box->HorzScrollBar().Position(), 2000 - box->ClientWidth());
    EXPECT_EQ(surface->Left(), -(2000 - box->ClientWidth()));
    box->ScrollTo(0, 0);
    EXPECT_EQ(surface->Left(), 0);
    EXPECT_EQ(table->Top(), 300);

    // A smaller surface pulls the position back, moving the children.
    box->ScrollTo(1000, 0);
    // Left() is already shifted by the scroll position, so passing it back keeps the surface's
    // place in the content and changes only its width. The new far edge is 700, beyond the table's
    // 480.
    surface->SetBounds(surface->Left(), surface->Top(), 700, 1500);
    EXPECT_EQ(box->HorzScrollBar().Range(), 700);
    EXPECT_EQ(box->HorzScrollBar().Position(), 700 - box->ClientWidth());
    EXPECT_EQ(surface->Left(), -(700 - box->ClientWidth()));

    // A range set by hand replaces the computed one until a negative value brings the computed one
    // back.
    box->HorzScrollBar().SetRange(5000);
    EXPECT_EQ(box->HorzScrollBar().Range(), 5000);
    box->HorzScrollBar().SetRange(-1);
    EXPECT_EQ(box->HorzScrollBar().Range(), 700);
}

TEST(ScrollBox, ScrollingRepaintsWhatComesIntoView) {
    auto box = ShownBox(300, 200);
    auto* surface = new TPaintBox(box.get());
    surface->SetBounds(0, 0, 1000, 200);
    // Stripes in surface coordinates, so every pixel tells where it belongs.
    surface->OnPaint = [surface](QObject*) {
        TCanvas* c = surface->Canvas();
        for (int x = 0; x < 1000; x += 10) {
            c->Brush.Color = (x / 10) % 2 ? clNavy : clSilver;
            c->FillRect({x, 0, x + 10, 200});
        }
    };
    box->Update();
    QCoreApplication::processEvents();
    // Not a multiple of the stripe width, so a shift that is off by a few pixels shows up. Column
    // 0 shows surface column 35, in stripe 3 and navy; column 5 shows 40, in stripe 4 and silver.
    box->HorzScrollBar().SetPosition(35);
    box->Update();
    const int width = box->ClientWidth();
    for (int x = 0; x < width; ++x) {
        const TColor expected = ((x + 35) / 10) % 2 ? clNavy : clSilver;
        ASSERT_EQ(At(*box, x, 5), Rgb(expected)) << x;
    }
}

// The range is kept as children change instead of counted each time: after every step of a
// random run of moves, resizes, hiding, adding, removing and scrolling it must equal a recount.
TEST(ScrollBox, TheRangeKeptAsChildrenChangeEqualsARecount) {
    auto box = ShownBox(300, 200);
    new TCustomControl(box.get()); // has no area, never counts
    std::vector<TPaintBox*> children;
    // The fixed seed makes a run repeatable, so the step named in a failure can be reached again
    // with the same build.
    std::mt19937 random(7);
    const auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
    // Child coordinates are relative to the view, so the scroll position is added to get the place
    // in the content: at position 100, a child with Left 300 and Width 80 reaches to 480. Hidden
    // children do not count, and starting from 0 keeps the result from going negative when
    // children lie left of or above the origin.
    const auto recount = [&](bool horizontal) {
        const int position =
            horizontal ? box->HorzScrollBar().Position() : box->VertScrollBar().Position();
        int extent = 0;
        for (const TPaintBox* child : children)
            if (child->Visible())
                extent = std::max(extent, position + (horizontal ? child->Left() + child->Width()
                                                                 : child->Top() + child->Height()));
        return extent;
    };
    for (int step = 0; step < 3000; ++step) {
        const int action = children.empty() ? 0 : pick(6);
        // With fewer than three children a new one is added whatever was picked. This also keeps
        // the other branches from choosing out of an empty list.
        if (action == 0 || children.size() < 3) {
            children.push_back(new TPaintBox(box.get()));
            children.back()->SetBounds(pick(1500), pick(1500), 1 + pick(300), 1 + pick(300));
        } else if (action == 1) {
            const int i = pick(static_cast<int>(children.size()));
            // Deleting a child takes it out of the box as well. The pointer must leave the list
            // before the recount, which reads every entry.
            delete children[i];
            children.erase(children.begin() + i);
        } else if (action == 2) {
            TPaintBox* child = children[pick(static_cast<int>(children.size()))];
            child->SetVisible(!child->Visible());
        } else if (action == 3) {
            box->ScrollTo(pick(2000), pick(2000));
        } else {
            // Actions 4 and 5 both land here, so moves with a resize come up most often. The shift
            // is from -400 to 400 and can push a child past the content's left or top edge.
            TPaintBox* child = children[pick(static_cast<int>(children.size()))];
            child->SetBounds(child->Left() + pick(801) - 400, child->Top() + pick(801) - 400,
                             1 + pick(300), 1 + pick(300));
        }
        // Checked after each step, so that a failure points at the single change that broke the
        // range.
        ASSERT_EQ(box->HorzScrollBar().Range(), recount(true)) << "step " << step;
        ASSERT_EQ(box->VertScrollBar().Range(), recount(false)) << "step " << step;
    }
}

TEST(ScrollBox, RemovingAndDeletingChildren) {
    auto box = ShownBox();
    TPaintBox* a = FillingBox(box.get(), {0, 0, 50, 50}, clRed);
    TPaintBox* b = FillingBox(box.get(), {100, 0, 150, 50}, clBlue);
    box->Update();
    ASSERT_EQ(box->ControlCount(), 2);
    // The press makes a the capture control, so deleting it next tests that the box lets go of the
    // pointer.
    box->SimulateMouse(TScrollBox::maDown, mbLeft, ssLeft, {10, 10});
    delete a; // while it holds the mouse
    EXPECT_EQ(box->CaptureControl(), nullptr);
    // The release arrives with its control gone, and the box must not pass it on to the deleted
    // one.
    box->SimulateMouse(TScrollBox::maUp, mbLeft, 0, {10, 10});
    EXPECT_EQ(box->ControlCount(), 1);
    EXPECT_EQ(box->Controls(0), b);
    box->Update();
    EXPECT_EQ(At(*box, 10, 10), Rgb(clWhite));
    // Takes the child out without deleting it, so from here on the test owns b and frees it at the
    // end.
    b->SetParent(nullptr);
    EXPECT_EQ(box->ControlCount(), 0);
    EXPECT_EQ(b->Parent(), nullptr);
    box->Update();
    EXPECT_EQ(At(*box, 110, 10), Rgb(clWhite));
    delete b;
}

// Removed together, the children leave their areas erased and the mouse free; the others
// keep their order and the range follows them.
TEST(ScrollBox, RemovingSeveralChildrenInOnePass) {
    auto box = ShownBox();
    TPaintBox* a = FillingBox(box.get(), {0, 0, 50, 50}, clRed);
    auto* link = new TCustomControl(box.get());
    TPaintBox* b = FillingBox(box.get(), {100, 0, 150, 50}, clBlue);
    // Reaches to 700 and so sets the range. Once it is removed, b's right edge at 150 must become
    // the new one.
    TPaintBox* c = FillingBox(box.get(), {200, 0, 700, 50}, clGreen);
    box->Update();
    box->SimulateMouse(TScrollBox::maDown, mbLeft, ssLeft, {10, 10});
    ASSERT_EQ(box->CaptureControl(), a);
    // The list mixes the control that holds the mouse, one without an area and the widest one, so
    // one pass has to deal with the capture, the repainting and the range.
    box->RemoveControls({a, link, c});
    EXPECT_EQ(box->CaptureControl(), nullptr);
    box->SimulateMouse(TScrollBox::maUp, mbLeft, 0, {10, 10});
    ASSERT_EQ(box->ControlCount(), 1);
    EXPECT_EQ(box->Controls(0), b);
    EXPECT_EQ(box->HorzScrollBar().Range(), 150);
    for (const TControl* gone : std::initializer_list<const TControl*>{a, link, c})
        EXPECT_EQ(gone->Parent(), nullptr);
    box->Update();
    EXPECT_EQ(At(*box, 10, 10), Rgb(clWhite));
    EXPECT_EQ(At(*box, 210, 10), Rgb(clWhite));
    EXPECT_EQ(At(*box, 110, 10), Rgb(clBlue));
    // An empty list is allowed and changes nothing.
    box->RemoveControls({});
    EXPECT_EQ(box->ControlCount(), 1);
    // Freeing a removed child leaves the box alone.
    delete a;
    delete link;
    delete c;
    EXPECT_EQ(box->ControlCount(), 1);
}

// A child scrolls into view by as little as it takes; one larger than the view shows its
// left and top part.
TEST(ScrollBox, ScrollInViewBringsAChildIntoTheClientArea) {
    auto box = ShownBox(300, 200);
    auto* surface = new TPaintBox(box.get());
    surface->SetBounds(0, 0, 3000, 2000);
    auto* small = new TPaintBox(box.get());
    small->SetBounds(1000, 900, 80, 40);
    auto* large = new TPaintBox(box.get());
    large->SetBounds(1500, 100, 600, 400);
    QCoreApplication::processEvents();
    const int width = box->ClientWidth();
    const int height = box->ClientHeight();

    // The child spans 1000 to 1080 and the view starts at 0. The least movement puts its right
    // edge on the view's right edge, at position 1080 - width.
    box->ScrollInView(small);
    EXPECT_EQ(small->Left() + small->Width(), width) << "the right edge just in view";
    EXPECT_EQ(small->Top() + small->Height(), height);
    EXPECT_EQ(box->HorzScrollBar().Position(), 1080 - width);
    box->ScrollInView(small);
    EXPECT_EQ(box->HorzScrollBar().Position(), 1080 - width) << "already in view";

    box->ScrollInView(large);
    EXPECT_EQ(large->Left(), 0);
    EXPECT_EQ(large->Top(), 0) << "it lay above the view: its top comes to the top";
    // Now the child lies left of and above the view, so its near edges are brought in instead,
    // which gives position 1000.
    box->ScrollTo(2000, 1000);
    box->ScrollInView(small);
    EXPECT_EQ(small->Left(), 0);
    EXPECT_EQ(small->Top(), 0);
    EXPECT_EQ(box->HorzScrollBar().Position(), 1000);

    // Has no parent. Neither a control that is not in the box nor a null pointer may move the
    // view.
    TPaintBox other;
    box->ScrollInView(&other);
    box->ScrollInView(nullptr);
    EXPECT_EQ(box->HorzScrollBar().Position(), 1000);
}
