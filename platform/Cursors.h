#pragma once

#include <QCursor>
#include <map>

class QWidget;

namespace platform {

// Cursor numbers: the platform's built-in cursors are negative, program
// cursors (registered from resources) positive.
using TCursor = int;
enum : TCursor {
    crDefault = 0,
    crNormal = crDefault,
    crNone = -1,
    crArrow = -2,
    crCross = -3,
    crIBeam = -4,
    crSizeNESW = -6,
    crSizeNS = -7,
    crSizeNWSE = -8,
    crSizeWE = -9,
    crUpArrow = -10,
    crHourGlass = -11,
    crDrag = -12,
    crNoDrop = -13,
    crHSplit = -14,
    crVSplit = -15,
    crMultiDrag = -16,
    crSQLWait = -17,
    crNo = -18,
    crAppStart = -19,
    crHelp = -20,
    crHandPoint = -21,
    crSizeAll = -22,
    // The program's cross-hair: the CROSS resource, registered as cursor 1 at start-up.
    crCrossHair = 1,
};

// The CROSS cursor resource: 32 x 32 monochrome, a one-pixel black cross-hair
// on column 15 and row 15, the rest transparent, hot spot (15, 15).
QCursor CrossCursor();
// Cursor resources by name ("CROSS"); an unknown name gives the arrow.
QCursor LoadCursorResource(const char* name);

// The screen: the cursor of the whole application and the cursor registry.
class TScreen {
public:
    TCursor Cursor() const { return FCursor; }
    // Anything but crDefault overrides every window's cursor until set back.
    void SetCursor(TCursor cursor);

    QCursor Cursors(TCursor index) const; // unknown numbers give the arrow
    void SetCursors(TCursor index, const QCursor& cursor);

    // Gives a control its own cursor (crDefault = inherit from its parent).
    void SetControlCursor(QWidget* control, TCursor cursor) const;

private:
    TCursor FCursor = crDefault;
    std::map<TCursor, QCursor> FCustom;
};

// The application's one screen object.
TScreen& Screen();

// The hourglass for as long as it lives, then the normal cursor.
class TBusyCursor {
public:
    TBusyCursor() { Screen().SetCursor(crHourGlass); }
    ~TBusyCursor() { Screen().SetCursor(crDefault); }
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;
};

} // namespace platform
