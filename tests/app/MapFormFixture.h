#pragma once

#include "app/Map_Form.h"
#include "platform/UiScript.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

// Reaches the window state that only the map's own handlers touch.
struct TMapFormProbe {
    static QList<TTablePaint*>& Selection(TMapForm& Form) { return Form.FSelection; }
    static TLinkPaint*& SelectedLink(TMapForm& Form) { return Form.FSelectedLink; }
    static void DrawProgressPanel(const TMapForm& Form, platform::TCanvas& Canvas,
                                  const platform::TRect& Rect) {
        Form.DrawProgressPanel(Canvas, Rect);
    }
};

// Stand-ins for a box or a link that are only counted, never used.
inline TTablePaint* FakeBox() {
    static int Placeholder;
    return reinterpret_cast<TTablePaint*>(&Placeholder);
}
inline TLinkPaint* FakeLink() {
    static int Placeholder;
    return reinterpret_cast<TLinkPaint*>(&Placeholder);
}

// A main window over a settings file in its own temporary folder; no real
// message box, dialog or help window is shown while the script exists.
class MapFormTest : public ::testing::Test {
protected:
    QString SettingsPath() const { return Dir.filePath(QStringLiteral("Morkaline.INI")); }

    TMapForm& Form() {
        if (!FForm)
            FForm = std::make_unique<TMapForm>(SettingsPath());
        return *FForm;
    }
    // Closes the window's settings and opens a new window over them, as a new start does.
    TMapForm& Restart() {
        if (FForm)
            FForm->FormClose();
        FForm.reset();
        return Form();
    }
    void WriteSettings(const QByteArray& Text) const;

    // The captions of the items between N8 and N10 of the File menu.
    static QStringList RecentItems(const TMapForm& Form);

    platform::TUiScript Script;
    QTemporaryDir Dir;
    std::unique_ptr<TMapForm> FForm;
};

inline void MapFormTest::WriteSettings(const QByteArray& Text) const {
    QFile File(SettingsPath());
    ASSERT_TRUE(File.open(QIODevice::WriteOnly));
    File.write(Text);
}

inline QStringList MapFormTest::RecentItems(const TMapForm& Form) {
    const QList<QAction*> Items = Form.File1->actions();
    QStringList Captions;
    for (qsizetype I = Items.indexOf(Form.N8) + 1; I < Items.indexOf(Form.N10); ++I)
        Captions << Items[I]->text();
    return Captions;
}
