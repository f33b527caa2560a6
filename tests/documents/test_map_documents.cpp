#include "JoinTables.h"
#include "MapFiles.h"
#include "app/MapFormFixture.h"
#include "diagram/MapMetrics.h"
#include "diagram/TablePaint.h"
#include "platform/Dialogs.h"
#include "platform/PaintBox.h"
#include "platform/ScrollBox.h"
#include "platform/StatusBar.h"

#include <QCloseEvent>
#include <QDir>
#include <QToolButton>
#include <filesystem>

namespace {

// Where a box stands, by its table.
struct TPlace {
    QString Key;
    int Left = 0;
    int Top = 0;
    bool operator==(const TPlace&) const = default;
};

std::vector<TPlace> Places(const QList<TTablePaint*>& Boxes) {
    std::vector<TPlace> Result;
    for (const TTablePaint* Box : Boxes)
        Result.push_back({Box->TableKey(), Box->GetLeft(), Box->GetTop()});
    return Result;
}

class MapDocumentsTest : public JoinTablesTest {
protected:
    QString MapPath(const QString& Name) const { return Dir.filePath(Name); }
    // The three tables of the set, saved as an untitled map is.
    void SaveJoinsAs(const QString& Path) {
        InsertFromDialog({Table("C.DB")});
        Script.QueueFile(Path);
        Form().SaveMap1Click();
        ASSERT_TRUE(Form().Documents().SaveDone());
    }
    void OpenFromDialog(const QString& Path) {
        Script.QueueFile(Path);
        Form().LoadMap1Click();
    }
    QStringList Recent() const {
        QStringList Names;
        for (int I = 0; I < TRecentFiles::Count; ++I)
            if (!FForm->RecentFiles().LastFile(I).isEmpty())
                Names << FForm->RecentFiles().LastFile(I);
        return Names;
    }
    void ExpectNames(const QString& Name) {
        EXPECT_EQ(Form().windowTitle(), QStringLiteral("Morkaline - ") + Name);
        EXPECT_EQ(Form().MapOpenDialog->FileName, Name);
        EXPECT_EQ(Form().MapSaveDialog->FileName, Name);
    }
};

} // namespace

// Arranged, with options and zoom of its own, saved, closed and opened again from the
// recent files: everything is back where it was.
TEST_F(MapDocumentsTest, ASavedMapComesBackFromTheRecentFiles) {
    TMapForm& F = Form();
    InsertFromDialog({Table("C.DB")});
    ASSERT_EQ(Boxes().size(), 3);
    Boxes()[0]->SetLeft(400);
    Boxes()[0]->SetTop(304);
    Boxes()[2]->SetLeft(24);
    Boxes()[2]->SetTop(600);
    F.ViewFieldTypesClick();
    F.ShowGridClick();
    F.Zoom141Click();
    const std::vector<TPlace> Arranged = Places(Boxes());

    const QString Path = MapPath("joins.map");
    Script.QueueFile(Path);
    F.SaveMap1Click();
    const platform::TShownDialog& Asked = Script.LastDialog();
    EXPECT_EQ(Asked.Kind, platform::TDialogKind::Save);
    EXPECT_EQ(Asked.FileName, QStringLiteral("Untitled.Map"));
    EXPECT_EQ(Asked.Filter, QStringLiteral("Map files|*.map"));
    EXPECT_TRUE(F.Documents().SaveDone());
    EXPECT_FALSE(F.MapState().Changed());
    EXPECT_FALSE(F.SaveMap1->isEnabled());
    ExpectNames(Path);
    EXPECT_TRUE(Recent().isEmpty());

    // What the file holds: the boxes in stacking order at the zoom of the map.
    const mapfile::TMapContents Saved = ReadBack(Path);
    EXPECT_EQ(std::string({Saved.Header.CrossPoints, Saved.Header.FieldTypes, Saved.Header.Grid,
                           Saved.Header.Snap, Saved.Header.ZoomDigit}),
              "01012");
    std::vector<TPlace> Stored;
    for (const mapfile::TableRecord& Record : Saved.Tables)
        Stored.push_back({QString::fromStdString(Record.Name), Record.X, Record.Y});
    EXPECT_EQ(Stored, Arranged);

    F.Close1Click();
    EXPECT_EQ(F.TableCount(), 0);
    EXPECT_EQ(Recent(), QStringList{Path});
    ASSERT_EQ(RecentItems(F), QStringList{Path});

    F.RecentFiles().LastFileItem(0)->trigger();
    EXPECT_EQ(Places(Boxes()), Arranged);
    EXPECT_EQ(F.MapState().Selection().size(), 3);
    EXPECT_EQ(ZoomFactor, 0.5);
    EXPECT_TRUE(F.Zoom141->isChecked());
    EXPECT_FALSE(F.Zoom111->isChecked());
    EXPECT_TRUE(F.ViewFieldTypes->isChecked());
    EXPECT_FALSE(F.ShowGrid->isChecked());
    EXPECT_FALSE(F.CrossPoints->isChecked());
    EXPECT_TRUE(F.SnapToGrid->isChecked());
    EXPECT_FALSE(F.MapState().Changed());
    EXPECT_FALSE(F.MapState().NoMap());
    ExpectNames(Path);
    // The map that is open is not among the recent files.
    EXPECT_TRUE(Recent().isEmpty());
    EXPECT_TRUE(Script.Messages().empty());
}

// The recent files hold the maps open before, never the one open now.
TEST_F(MapDocumentsTest, TheRecentFilesFollowTheMapsOpenedSavedAndClosed) {
    TMapForm& F = Form();
    const QString A = MapPath("a.map"), B = MapPath("b.map"), C = MapPath("c.map"),
                  D = MapPath("d.map"), Bad = MapPath("bad.map");
    for (const QString& Path : {A, B, C})
        WriteMap(Path, MapOf({{Table("A.db").toUpper(), 8, 8}}));
    WriteBytes(Bad, QByteArray("Morkaline1.1") + "0011" + "1" + QByteArray(4, '\1'));

    OpenFromDialog(A);
    EXPECT_TRUE(Recent().isEmpty());
    OpenFromDialog(B);
    EXPECT_EQ(Recent(), QStringList{A});
    OpenFromDialog(C);
    EXPECT_EQ(Recent(), (QStringList{B, A}));

    F.RecentFileClick(1);
    ExpectNames(A);
    EXPECT_EQ(Recent(), (QStringList{C, B}));

    // Save As puts the map's old name in the list; Save changes nothing there.
    Script.QueueFile(D);
    F.SaveAsmap1Click();
    EXPECT_EQ(Script.LastDialog().FileName, A);
    ExpectNames(D);
    EXPECT_EQ(Recent(), (QStringList{A, C, B}));
    Boxes()[0]->SetLeft(160);
    F.SetMapChanged(true);
    const std::size_t DialogsBefore = Script.Dialogs().size();
    F.SaveMap1Click();
    EXPECT_EQ(Script.Dialogs().size(), DialogsBefore);
    EXPECT_EQ(ReadBack(D).Tables.at(0).X, 160);
    EXPECT_EQ(Recent(), (QStringList{A, C, B}));

    F.Close1Click();
    EXPECT_EQ(Recent(), (QStringList{D, A, C, B}));
    F.RecentFileClick(3);
    ExpectNames(B);
    EXPECT_EQ(Recent(), (QStringList{D, A, C}));

    // A file that is no map leaves the map open under its own names.
    OpenFromDialog(Bad);
    EXPECT_EQ(Script.LastMessage().Text, QStringLiteral("Invalid or corrupt map file."));
    ExpectNames(B);
    EXPECT_EQ(Recent(), (QStringList{D, A, C}));

    // A recent map that is gone: the platform's error, and the entry stays.
    ASSERT_TRUE(QFile::remove(C));
    const int MessagesBefore = static_cast<int>(Script.Messages().size());
    EXPECT_THROW(F.RecentFileClick(2), mapfile::EMapFileIO);
    EXPECT_EQ(static_cast<int>(Script.Messages().size()), MessagesBefore);
    EXPECT_EQ(Recent(), (QStringList{D, A, C}));
    EXPECT_EQ(F.MapOpenDialog->FileName, C);
    EXPECT_EQ(F.windowTitle(), QStringLiteral("Morkaline - ") + B);
    EXPECT_EQ(F.TableCount(), 3);
}

// Yes saves and goes on; a save that does not happen keeps the map, and so does one that
// fails, whoever asked.
TEST_F(MapDocumentsTest, YesToTheCloseQuestionSavesTheMap) {
    TMapForm& F = Form();
    InsertFromDialog({Table("C.DB")});
    Script.QueueMessageAnswer(platform::mrYes);
    Script.QueueCancel();
    F.New1Click();
    EXPECT_EQ(F.TableCount(), 3);
    EXPECT_TRUE(F.MapState().Changed());

    const QString Path = MapPath("asked.map");
    Script.QueueMessageAnswer(platform::mrYes);
    Script.QueueFile(Path);
    F.New1Click();
    EXPECT_EQ(F.TableCount(), 0);
    EXPECT_EQ(ReadBack(Path).Tables.size(), 3u);
    // Saved as a named map, which New then gave up to the recent files.
    EXPECT_EQ(Recent(), QStringList{Path});
    ExpectNames(QStringLiteral("Untitled.Map"));

    // A named map is saved to its file without a dialog.
    QDir(Dir.path()).mkdir(QStringLiteral("gone"));
    const QString Doomed = MapPath(QStringLiteral("gone/doomed.map"));
    F.RecentFileClick(0);
    Script.QueueFile(Doomed);
    F.SaveAsmap1Click();
    Boxes()[0]->SetLeft(96);
    F.SetMapChanged(true);
    Script.ClearRecords();
    Script.QueueMessageAnswer(platform::mrYes);
    Script.QueueFile(Path);
    F.LoadMap1Click();
    EXPECT_EQ(ReadBack(Doomed).Tables.at(0).X, 96);
    ExpectNames(Path);

    // The folder of the map is gone: the save throws, and neither New nor the window's
    // close goes on.
    F.RecentFileClick(0);
    ExpectNames(Doomed);
    F.SetMapChanged(true);
    ASSERT_TRUE(QDir(MapPath(QStringLiteral("gone"))).removeRecursively());
    Script.QueueMessageAnswer(platform::mrYes);
    EXPECT_THROW(F.New1Click(), mapfile::EMapFileIO);
    EXPECT_EQ(F.TableCount(), 3);
    EXPECT_TRUE(F.MapState().Changed());

    F.show();
    Script.QueueMessageAnswer(platform::mrYes);
    QCloseEvent Close;
    EXPECT_THROW(static_cast<QObject&>(F).event(&Close), mapfile::EMapFileIO);
    EXPECT_FALSE(Close.isAccepted());
    EXPECT_EQ(F.TableCount(), 3);
    EXPECT_FALSE(QFile::exists(SettingsPath()));
}

// The map on the surface is not touched; only a sound header's view options are taken.
TEST_F(MapDocumentsTest, ARejectedFileLeavesTheOpenMapAsItWas) {
    TMapForm& F = Form();
    const QString Path = MapPath("good.map");
    SaveJoinsAs(Path);
    F.SetMapChanged(true);
    const QList<TTablePaint*> Before = Boxes();
    const std::vector<TPlace> Where = Places(Before);

    const std::string Good = mapfile::EncodeMapFile(MapOf({{Table("A.db"), 8, 8}}, '1', "1111"));
    struct TCase {
        const char* What;
        QByteArray Bytes;
        bool OptionsTaken;
        const char* Reason;
    };
    const std::vector<TCase> Cases = {
        {"cut in a table record", QByteArray(Good.data(), 100), true,
         "table record 1 is cut short"},
        {"no table record", QByteArray(Good.data(), 21), true, "the map holds no table"},
        {"1.0 header alone", QByteArray("Morkaline1.01111"), true, "the map holds no table"},
        {"no map at all", QByteArray("PK\3\4 a zip file"), false,
         "not a map file: it does not begin with Morkaline1.0 or Morkaline1.1"},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.What);
        F.CrossPoints->setChecked(false);
        const QString Damaged = MapPath("damaged.map");
        WriteBytes(Damaged, Case.Bytes);
        Script.ClearRecords();
        Script.QueueMessageAnswer(platform::mrNo);
        OpenFromDialog(Damaged);

        // The close question, then the error.
        ASSERT_EQ(Script.Messages().size(), 2u);
        EXPECT_EQ(Script.LastMessage().Text, QStringLiteral("Invalid or corrupt map file."));
        EXPECT_EQ(Script.LastMessage().Type, platform::mtError);
        EXPECT_EQ(Script.LastMessage().Buttons, platform::mbOK);
        // The reason and the file as named, under the text.
        EXPECT_EQ(Script.LastMessage().Details, QString::fromUtf8(Case.Reason) + u'\n' + Damaged);
        EXPECT_EQ(Boxes(), Before);
        EXPECT_EQ(Places(Boxes()), Where);
        EXPECT_TRUE(F.MapState().Changed());
        ExpectNames(Path);
        EXPECT_EQ(F.CrossPoints->isChecked(), Case.OptionsTaken);
        EXPECT_TRUE(F.SaveMap1->isEnabled());
    }
}

// Tables are loaded at their stored places with whatever they reach; those that cannot be
// are reported one by one.
TEST_F(MapDocumentsTest, TablesThatCannotBeLoadedAreReportedAndTheRestOpen) {
    TMapForm& F = Form();
    const QString Path = MapPath("some.map");
    WriteMap(Path, MapOf({{Table("A.db"), 400, 80},
                          {QStringLiteral("/nowhere/gone.db"), 0, 0},
                          {Table("indexed.db"), 40, 480}}));
    OpenFromDialog(Path);
    ASSERT_EQ(Script.Messages().size(), 1u);
    EXPECT_EQ(Script.LastMessage().Text,
              QStringLiteral("Invalid or corrupt table.\r/NOWHERE/GONE.DB"));
    EXPECT_EQ(Titles(Boxes()), (QStringList{"A.DB", "INDEXED.DB", "C.DB", "B.DB"}));
    EXPECT_EQ(Boxes()[0]->GetLeft(), 400);
    EXPECT_EQ(Boxes()[1]->GetTop(), 480);
    // C has no record: it goes where the table before it left the placement.
    EXPECT_EQ(Boxes()[2]->GetTop(), 480);
    EXPECT_EQ(F.MapState().Selection(), Boxes());
    ExpectNames(Path);

    // None at all: an empty map, untitled.
    WriteMap(Path, MapOf({{QStringLiteral("/nowhere/gone.db"), 0, 0}}));
    OpenFromDialog(Path);
    EXPECT_EQ(F.TableCount(), 0);
    EXPECT_FALSE(F.MapState().NoMap());
    ExpectNames(QStringLiteral("Untitled.Map"));
}

// Version 1.1 selects its zoom before the boxes are placed; 1.0 and an unknown digit keep the
// zoom in force, at which the coordinates are then taken.
TEST_F(MapDocumentsTest, OpeningSelectsTheZoomOfTheFile) {
    TMapForm& F = Form();
    struct TCase {
        const char* What;
        char Digit; // 0: version 1.0
        QAction* Before;
        double Zoom;
    };
    const std::vector<TCase> Cases = {
        {"1.1 at 4:1", '4', F.Zoom111, 0.25},
        {"1.1 at 1:1", '1', F.Zoom141, 1.0},
        {"1.1 with a digit of no zoom", '7', F.Zoom141, 0.5},
        {"1.0", 0, F.Zoom411, 0.25},
    };
    const QString Path = MapPath("zoom.map");
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.What);
        F.New1Click();
        Case.Before->trigger();
        if (Case.Digit)
            WriteMap(Path, MapOf({{Table("indexed.db"), 104, 64}}, Case.Digit));
        else
            WriteMap10(Path, {{Table("indexed.db"), 104, 64}});
        OpenFromDialog(Path);
        EXPECT_EQ(ZoomFactor, Case.Zoom);
        ASSERT_EQ(F.TableCount(), 1);
        EXPECT_EQ(Boxes()[0]->GetLeft(), 104);
        EXPECT_EQ(Boxes()[0]->GetTop(), 64);
        EXPECT_EQ(Boxes()[0]->MapX(), Round(104 / Case.Zoom));
        EXPECT_FALSE(F.MapState().Changed());
    }
}

// A map made elsewhere names its tables by paths of that system.
TEST_F(MapDocumentsTest, TablesOfAMapFromAnotherSystemAreFoundBesideTheMap) {
    struct TCase {
        const char* What;
        QString Map;
        std::vector<TStoredTable> Tables;
        QStringList Loaded;
        QString Missing;
    };
    const QString Beside = QString::fromStdString((Tables / "win.map").string());
    const QString Apart = MapPath("apart.map");
    const std::vector<TCase> Cases = {
        {"a Windows path, the table beside the map in another case",
         Beside,
         {{QStringLiteral("C:\\DATA\\c.db"), 80, 96}},
         {"C.DB", "A.DB", "B.DB"},
         {}},
        {"a name relative to the map",
         Beside,
         {{QStringLiteral("indexed.DB"), 80, 96}},
         {"INDEXED.DB"},
         {}},
        {"beside a table loaded before it",
         Apart,
         {{Table("indexed.db"), 8, 8}, {QStringLiteral("D:\\OLD\\A.DB"), 200, 16}},
         {"INDEXED.DB", "A.DB", "C.DB", "B.DB"},
         {}},
        {"nowhere",
         Apart,
         {{Table("indexed.db"), 8, 8}, {QStringLiteral("E:\\NOPE\\zz.db"), 0, 0}},
         {"INDEXED.DB"},
         QStringLiteral("E:\\NOPE\\ZZ.DB")},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.What);
        Script.ClearRecords();
        WriteMap(Case.Map, MapOf(Case.Tables));
        OpenFromDialog(Case.Map);
        EXPECT_EQ(Titles(Boxes()), Case.Loaded);
        if (Case.Missing.isEmpty()) {
            EXPECT_TRUE(Script.Messages().empty());
        } else {
            ASSERT_EQ(Script.Messages().size(), 1u);
            EXPECT_EQ(Script.LastMessage().Text,
                      QStringLiteral("Invalid or corrupt table.\r") + Case.Missing);
        }
        ASSERT_FALSE(Boxes().isEmpty());
        EXPECT_EQ(QFileInfo(Boxes().last()->TableFile()).absolutePath(),
                  QString::fromStdString(Tables.string()).toUpper());
        const TStoredTable& Last = Case.Tables.back();
        if (Case.Missing.isEmpty()) {
            EXPECT_EQ(Boxes()[static_cast<int>(Case.Tables.size()) - 1]->GetLeft(), Last.X);
        }
    }
}

// The name field holds 255 bytes: a longer name would make the table vanish on reopening.
TEST_F(MapDocumentsTest, SaveRefusesATableNameTooLongForTheFile) {
    TMapForm& F = Form();
    const QString Long = QStringLiteral("/") + QString(300, QLatin1Char('X')) + ".DB";
    AddBox(F)->Identify(Long, Long);
    F.SetMapChanged(true);
    const QString Path = MapPath("long.map");
    Script.QueueFile(Path);
    F.SaveMap1Click();
    ASSERT_EQ(Script.Messages().size(), 1u);
    EXPECT_EQ(Script.LastMessage().Text,
              QStringLiteral("Table name too long for a map file.\r") + Long);
    EXPECT_EQ(Script.LastMessage().Type, platform::mtError);
    EXPECT_FALSE(QFile::exists(Path));
    EXPECT_FALSE(F.Documents().SaveDone());
    EXPECT_TRUE(F.MapState().Changed());
    // Still untitled; the save dialog keeps proposing the name chosen.
    EXPECT_EQ(F.windowTitle(), QStringLiteral("Morkaline - Untitled.Map"));
    EXPECT_EQ(F.MapOpenDialog->FileName, QStringLiteral("Untitled.Map"));
    EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{});
}

// Two boxes and no link: 21 + 2 x 264 bytes.
TEST_F(MapDocumentsTest, TwoBoxesMakeA549ByteFile) {
    TMapForm& F = Form();
    TTablePaint* First = AddBox(F, "Orders", 56, 56);
    First->Identify(QStringLiteral("/DATA/ORDERS.DB"), QStringLiteral("/data/orders.db"));
    AddBox(F, "Customer", 304, 120)->Identify(QStringLiteral("/DATA/CUSTOMER.DB"), {});
    F.CrossPointsClick();
    const QString Path = MapPath("two.map");
    ASSERT_TRUE(F.Documents().WriteMapFile(Path));
    EXPECT_EQ(QFileInfo(Path).size(), 549);
    EXPECT_EQ(ReadBack(Path).Tables.at(1).Name, "/DATA/CUSTOMER.DB");

    QFile File(Path);
    ASSERT_TRUE(File.open(QIODevice::ReadOnly));
    const std::string Bytes = File.readAll().toStdString();
    EXPECT_EQ(Bytes, mapfile::EncodeMapFile(MapOf({{QStringLiteral("/DATA/ORDERS.DB"), 56, 56},
                                                   {QStringLiteral("/DATA/CUSTOMER.DB"), 304, 120}},
                                                  '1', "1011")));
}

TEST_F(MapDocumentsTest, CloseLeavesNoMapAndOnlyNewOrOpenBringOneBack) {
    TMapForm& F = Form();
    const QString Path = MapPath("closed.map");
    SaveJoinsAs(Path);
    F.Zoom411Click();
    F.CrossPointsClick();
    for (int I = 0; I < F.StatusBar1->Panels().Count(); ++I)
        F.StatusBar1->Panels()[I].SetText(QStringLiteral("text"));
    Script.QueueMessageAnswer(platform::mrNo);
    F.Close1Click();

    EXPECT_EQ(F.TableCount(), 0);
    EXPECT_TRUE(F.MapState().NoMap());
    EXPECT_FALSE(F.MapState().Changed());
    EXPECT_EQ(F.windowTitle(), QStringLiteral("Morkaline"));
    EXPECT_EQ(F.MapOpenDialog->FileName, QStringLiteral("Untitled.Map"));
    EXPECT_EQ(F.MapSaveDialog->FileName, QStringLiteral("Untitled.Map"));
    EXPECT_EQ(Recent(), QStringList{Path});
    EXPECT_EQ(ZoomFactor, 1.0);
    EXPECT_FALSE(F.CrossPoints->isChecked());
    EXPECT_TRUE(F.ShowGrid->isChecked());
    for (QAction* Zoom : {F.Zoom111, F.Zoom141, F.Zoom411})
        EXPECT_FALSE(Zoom->isChecked());
    EXPECT_EQ(F.MainPaintBox->Width(), 0);
    EXPECT_EQ(F.StatusBar1->Panels()[0].Text(), QString());
    EXPECT_EQ(F.StatusBar1->Panels()[1].Text(), QString());
    EXPECT_EQ(F.StatusBar1->Panels()[2].Text(), QStringLiteral("text"));
    for (QAction* Item : {F.SaveMap1, F.SaveAsmap1, F.Map1, F.Table2, F.Close1})
        EXPECT_FALSE(Item->isEnabled()) << Item->text().toStdString();
    EXPECT_FALSE(F.InsertMapSpeedButton->isEnabled());
    EXPECT_FALSE(F.Edit1->menuAction()->isVisible());
    EXPECT_FALSE(F.Options1->menuAction()->isVisible());
    EXPECT_TRUE(F.LoadMap1->isEnabled());
}

// Cancelling a dialog changes nothing; the open dialog asks for an existing map file.
TEST_F(MapDocumentsTest, CancelledDialogsChangeNothing) {
    TMapForm& F = Form();
    const QString Path = MapPath("kept.map");
    SaveJoinsAs(Path);
    F.SetMapChanged(true);
    const QList<TTablePaint*> Before = Boxes();

    Script.QueueMessageAnswer(platform::mrNo);
    Script.QueueCancel();
    F.LoadMap1Click();
    const platform::TShownDialog& Asked = Script.LastDialog();
    EXPECT_EQ(Asked.Kind, platform::TDialogKind::Open);
    EXPECT_EQ(Asked.Filter, QStringLiteral("Map files|*.map"));
    EXPECT_EQ(Asked.DefaultExt, QStringLiteral("*.map"));
    EXPECT_TRUE(Asked.Options & platform::ofFileMustExist);
    EXPECT_TRUE(Asked.Options & platform::ofPathMustExist);

    Script.QueueCancel();
    F.SaveAsmap1Click();
    EXPECT_EQ(Script.LastDialog().FileName, Path);
    Script.QueueMessageAnswer(platform::mrCancel);
    F.Close1Click();

    EXPECT_EQ(Boxes(), Before);
    EXPECT_TRUE(F.MapState().Changed());
    ExpectNames(Path);
    // The close question lists the map's name whatever it is answered; Open took it out
    // again, the refused Close does not.
    EXPECT_EQ(Recent(), QStringList{Path});
}
