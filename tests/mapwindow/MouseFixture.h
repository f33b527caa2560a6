#pragma once

#include "app/MapFormFixture.h"
#include "diagram/LinkPaint.h"
#include "diagram/MapMetrics.h"
#include "documents/MapLinks.h"
#include "mapwindow/MouseWork.h"
#include "platform/Cursors.h"
#include "platform/PaintBox.h"
#include "platform/ScrollBox.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <initializer_list>
#include <string>

// A map in a shown main window, driven through the scroll box as the window system drives
// it: each event names the keys and buttons held after it, as exact sets.
class MouseTest : public MapFormTest {
protected:
    using TPoint = platform::TPoint;

    void SetUp() override {
        TMapForm& F = Form();
        F.resize(1000, 800);
        F.show();
        QApplication::processEvents();
        F.New1Click();
        QApplication::processEvents();
    }
    void TearDown() override {
        for (QMenu* Menu : {Form().NodePopupMenu, Form().TablePopupMenu})
            Menu->hide();
        platform::Screen().SetCursor(platform::crDefault);
    }

    platform::TScrollBox& Map() { return *Form().PaintScrollBox; }
    TMapState& State() { return Form().MapState(); }
    TPoint Scroll() { return {Map().HorzScrollBar().Position(), Map().VertScrollBar().Position()}; }

    // A box with the fields Id, Name and Ref, at surface point (X, Y); a constraint on its
    // Ref field towards each master, and the master side of each dependent's constraint.
    TTablePaint* Table(const char* Key, int X, int Y,
                       std::initializer_list<const char*> Masters = {},
                       std::initializer_list<const char*> Dependents = {}) {
        TTablePaint* Box = AddBox(Form(), Key, X - Scroll().x, Y - Scroll().y);
        Box->Identify(Key, Key);
        engine::FLDDesc Ref{};
        Ref.iFldNum = 3;
        engine::CopyName(Ref.szName, "Ref");
        Ref.iFldType = engine::fldINT32;
        Box->AddField(Ref);
        for (const char* Master : Masters)
            Box->AddRefIntegrity(Constraint(Key, Master, engine::rintDEPENDENT, Master, 3));
        for (const char* Dependent : Dependents)
            Box->AddRefIntegrity(Constraint(Dependent, Key, engine::rintMASTER, Dependent, 1));
        return Box;
    }
    static engine::RINTDesc Constraint(const std::string& Dependent, const std::string& Master,
                                       engine::RINTType Type, const char* Other, int Field) {
        engine::RINTDesc D{};
        engine::CopyName(D.szRintName, Dependent + "_" + Master);
        D.eType = Type;
        engine::CopyName(D.szTblName, Other);
        D.iFldCount = 1;
        D.aiThisTabFld[0] = static_cast<engine::UINT16>(Field);
        return D;
    }
    // Links built, nothing selected, nothing changed, everything painted.
    void Built() {
        Form().Links().CreateAllLinks();
        Form().SetMapChanged(false);
        QApplication::processEvents();
        Map().Repaint();
    }
    TLinkPaint* LinkOf(const TTablePaint* Dependent, const TTablePaint* Master) {
        for (TLinkPaint* Link : Form().Links().Links())
            if (Link->DependentBox() == Dependent && Link->MasterBox() == Master)
                return Link;
        ADD_FAILURE() << "no link";
        return nullptr;
    }

    // Surface positions of a box.
    TPoint At(const TTablePaint* Box) { return TPoint{Box->Left(), Box->Top()} + Scroll(); }

    // P is a surface point.
    void Press(TPoint P, platform::TShiftState Shift = platform::ssLeft,
               platform::TMouseButton Button = platform::mbLeft) {
        Map().SimulateMouse(platform::TScrollBox::maDown, Button, Shift, P - Scroll());
    }
    void MoveTo(TPoint P, platform::TShiftState Shift = platform::ssLeft) {
        Map().SimulateMouse(platform::TScrollBox::maMove, platform::mbLeft, Shift, P - Scroll());
    }
    void Release(TPoint P, platform::TShiftState Shift = 0,
                 platform::TMouseButton Button = platform::mbLeft) {
        Map().SimulateMouse(platform::TScrollBox::maUp, Button, Shift, P - Scroll());
    }
    // A left drag from From to To through a point between them; Keys are held throughout.
    void Drag(TPoint From, TPoint To, platform::TShiftState Keys = 0) {
        Press(From, Keys | platform::ssLeft);
        MoveTo({(From.x + To.x) / 2, (From.y + To.y) / 2}, Keys | platform::ssLeft);
        MoveTo(To, Keys | platform::ssLeft);
        Release(To, Keys);
    }
    void Click(TPoint P, platform::TShiftState Keys = 0) {
        Press(P, Keys | platform::ssLeft);
        Release(P, Keys);
    }
    void RightClick(TPoint P, platform::TShiftState Keys = 0) {
        Press(P, Keys | platform::ssRight, platform::mbRight);
        Release(P, Keys, platform::mbRight);
    }
};
