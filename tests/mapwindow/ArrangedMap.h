#pragma once

#include "app/MapFormFixture.h"
#include "diagram/LinkPaint.h"
#include "diagram/TestMapHost.h"
#include "documents/MapLinks.h"
#include "platform/ScrollBox.h"

#include <QApplication>
#include <QImage>
#include <initializer_list>

// A shown main window with a new map, on which boxes with constraints are placed by hand.
class ArrangedMapTest : public MapFormTest {
protected:
    void SetUp() override {
        ResetMapMetrics();
        TMapForm& F = Form();
        F.resize(900, 700);
        F.show();
        QApplication::processEvents();
        F.New1Click();
    }
    void TearDown() override { ResetMapMetrics(); }

    // A box of two fields whose key and file are Key, at (X, Y).
    TTablePaint* Linked(const char* Key, std::initializer_list<engine::RINTDesc> Constraints, int X,
                        int Y) {
        TTablePaint* Box = AddBox(Form(), Key, X, Y);
        Box->Identify(QString::fromLatin1(Key), QString::fromLatin1(Key));
        for (const engine::RINTDesc& D : Constraints)
            Box->AddRefIntegrity(D);
        return Box;
    }
    void Select(std::initializer_list<TTablePaint*> Boxes) {
        for (TTablePaint* Box : Boxes)
            Form().MapState().Select(Box);
        Form().UpdateCommands();
    }
    std::vector<TLinkPaint*> Links() { return Form().Links().Links(); }
    QList<TTablePaint*> Boxes() { return Form().MapState().Boxes(); }

    // The scroll box's client area as the user sees it after pending painting.
    QImage Painted() {
        QApplication::processEvents();
        Form().PaintScrollBox->Update();
        return Form().PaintScrollBox->BackingImage().copy();
    }
};
