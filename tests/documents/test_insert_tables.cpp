#include "JoinTables.h"
#include "app/MapFormFixture.h"
#include "diagram/MapMetrics.h"
#include "diagram/TablePaint.h"
#include "engine/dbase/DbfCreate.h"
#include "engine/io/NameCase.h"
#include "platform/Dialogs.h"
#include "platform/ScrollBox.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class InsertTablesTest : public JoinTablesTest {};

// The next box starts 40 + 50 after the right edge, on the grid of 8.
int NextLeft(const TTablePaint* Box) {
    return RoundUpToMultiple(Box->GetLeft() + Box->GetWidth() + 40 + 50, 8);
}

} // namespace

TEST_F(InsertTablesTest, AChildBringsInItsMastersAfterItAllSelectedAndLaidOutInARow) {
    InsertFromDialog({Table("C.DB")});
    TMapForm& F = Form();
    const QList<TTablePaint*> Made = Boxes();
    ASSERT_EQ(Titles(Made), (QStringList{"C.DB", "A.DB", "B.DB"}));
    EXPECT_EQ(F.MapState().Selection(), Made);
    EXPECT_TRUE(F.MapState().Changed());
    EXPECT_TRUE(Script.Messages().empty());

    // The chosen name is kept as the dialog gave it; the key is its upper case.
    EXPECT_EQ(Made[0]->TableFile(), Table("C.DB"));
    EXPECT_EQ(Made[0]->TableKey(), Made[0]->TableFile().toUpper());
    EXPECT_EQ(Made[0]->GetLeft(), 56);
    EXPECT_EQ(Made[0]->GetTop(), 56);
    EXPECT_EQ(Made[1]->GetLeft(), NextLeft(Made[0]));
    EXPECT_EQ(Made[2]->GetLeft(), NextLeft(Made[1]));
    EXPECT_EQ(Made[2]->GetTop(), 56);
    EXPECT_EQ(Made[0]->MapX(), 56);

    // C's key field, and its two fields that have secondary indexes.
    ASSERT_EQ(Made[0]->FieldCount(), 3);
    EXPECT_TRUE(Made[0]->FieldEntry(0).Flags() & ffKey);
    for (int I : {1, 2}) {
        EXPECT_FALSE(Made[0]->FieldEntry(I).Flags() & ffKey) << I;
        EXPECT_TRUE(Made[0]->FieldEntry(I).Flags() & ffIndexed) << I;
    }
    EXPECT_EQ(Made[0]->RefIntegrities().size(), 2u);
    EXPECT_EQ(Made[1]->RefIntegrities().size(), 1u);
}

TEST_F(InsertTablesTest, ATableThatFailsIsReportedAndLeavesNoGap) {
    QFile Bad(Table("bad.db"));
    ASSERT_TRUE(Bad.open(QIODevice::WriteOnly));
    Bad.write("not a table at all");
    Bad.close();

    InsertFromDialog({Table("A.db"), Table("bad.db"), Table("missing.db"), Table("indexed.db")});
    const QList<TTablePaint*> Made = Boxes();
    // A's dependent C comes after the names that were chosen.
    ASSERT_EQ(Titles(Made), (QStringList{"A.DB", "INDEXED.DB", "C.DB", "B.DB"}));
    EXPECT_EQ(Made[1]->GetLeft(), NextLeft(Made[0]));

    ASSERT_EQ(Script.Messages().size(), 2u);
    for (const auto& [Shown, Name] :
         {std::pair{Script.Messages()[0], "bad.db"}, {Script.Messages()[1], "missing.db"}}) {
        EXPECT_EQ(Shown.Text, QStringLiteral("Invalid or corrupt table.\r") + Table(Name));
        EXPECT_EQ(Shown.Type, platform::mtError);
        EXPECT_EQ(Shown.Buttons, platform::mbOK);
    }
}

TEST_F(InsertTablesTest, TablesAlreadyOnTheMapAreSelectedNotAddedAgain) {
    InsertFromDialog({Table("A.db")});
    const QList<TTablePaint*> First = Boxes();
    ASSERT_EQ(First.size(), 3);
    TMapForm& F = Form();
    F.SetMapChanged(false);

    // In another case, and a name only the engine gave before.
    InsertFromDialog({Table("b.db").toLower(), Table("A.db")});
    EXPECT_EQ(Boxes(), First);
    EXPECT_EQ(Titles(F.MapState().Selection()), (QStringList{"B.DB", "A.DB"}));
    EXPECT_TRUE(F.MapState().Changed());
    EXPECT_TRUE(Script.Messages().empty());
}

TEST_F(InsertTablesTest, CancellingInsertsNothingButStillReplacesTheMap) {
    InsertFromDialog({Table("A.db")});
    TMapForm& F = Form();
    F.SetMapChanged(false);
    Script.QueueCancel();
    F.Table2Click();
    EXPECT_EQ(Boxes().size(), 3);
    EXPECT_TRUE(F.MapState().Changed());
    EXPECT_TRUE(F.MapState().Selection().isEmpty());

    const platform::TShownDialog& Dialog = Script.LastDialog();
    EXPECT_EQ(Dialog.Filter, QStringLiteral("All Data Base Files|*.DB;*.DBF|Paradox Files|*.DB|"
                                            "DBase Files|*.DBF|All|*.*"));
    EXPECT_TRUE(Dialog.Options & platform::ofReadOnly);
    EXPECT_TRUE(Dialog.Options & platform::ofAllowMultiSelect);
    EXPECT_TRUE(Dialog.Options & platform::ofFileMustExist);
    EXPECT_TRUE(Dialog.Options & platform::ofPathMustExist);
}

// The box keeps the text the program has always shown, and its details say why,
// with the path as chosen: a damaged table, a file of another kind, a missing one.
TEST_F(InsertTablesTest, ErrorBoxesGiveTheEngineReasonAndThePathInTheirDetails) {
    const auto Write = [&](const char* File, const QByteArray& Bytes) {
        QFile Out(Table(File));
        ASSERT_TRUE(Out.open(QIODevice::WriteOnly));
        Out.write(Bytes);
    };
    QFile Whole(Table("C.DB"));
    ASSERT_TRUE(Whole.open(QIODevice::ReadOnly));
    Write("Cut.db", Whole.read(100));
    Write("text.dbf", QByteArray(200, 'x'));
    const struct {
        const char* File;
        const char* Reason; // a pattern: sizes are the table's own
    } Cases[] = {
        {"Cut.db", R"(the header \(\d+ bytes\) is longer than the file \(100\))"},
        {"text.dbf", R"(not a dBASE table \(version byte 120\))"},
        {"gone.db", "no such file"},
    };
    QStringList Names;
    for (const auto& Case : Cases)
        Names << Table(Case.File);
    InsertFromDialog(Names);
    ASSERT_EQ(Script.Messages().size(), std::size(Cases));
    for (std::size_t I = 0; I < std::size(Cases); ++I) {
        const platform::TShownMessage& Shown = Script.Messages()[I];
        const QString Name = Table(Cases[I].File);
        EXPECT_EQ(Shown.Text, QStringLiteral("Invalid or corrupt table.\r") + Name);
        const QStringList Lines = Shown.Details.split(u'\n');
        ASSERT_EQ(Lines.size(), 2) << Shown.Details.toStdString();
        EXPECT_TRUE(
            QRegularExpression(QStringLiteral("^%1$").arg(QString::fromUtf8(Cases[I].Reason)))
                .match(Lines[0])
                .hasMatch())
            << Lines[0].toStdString();
        EXPECT_EQ(Lines[1], Name);
    }
}

// A table the user may not read says so, which tells it from a damaged one.
TEST_F(InsertTablesTest, APermissionDeniedTableSaysSoInTheDetails) {
    const QString Locked = Table("A.db");
    ASSERT_EQ(::chmod(Locked.toLocal8Bit().constData(), 0), 0);
    // root reads every file: the command then runs as nobody, who may enter the folders.
    const bool Root = ::geteuid() == 0;
    if (Root) {
        for (const fs::path& Folder : {Tables.parent_path(), Tables})
            fs::permissions(Folder, fs::perms::all, fs::perm_options::add);
        ASSERT_EQ(::seteuid(65534), 0);
    }
    struct TBackToRoot {
        bool Root;
        ~TBackToRoot() {
            if (Root)
                static_cast<void>(::seteuid(0));
        }
    } Back{Root};
    InsertFromDialog({Locked});
    ASSERT_EQ(Script.Messages().size(), 1u);
    EXPECT_EQ(Script.LastMessage().Details, QStringLiteral("Permission denied\n") + Locked);
}

// A name typed in the dialog in another case is found as the engine finds it.
TEST_F(InsertTablesTest, TheDialogResolvesTypedNamesAsTheEngineDoes) {
    const auto& Resolve = Form().TableOpenDialog->ResolveName;
    ASSERT_TRUE(Resolve);
    EXPECT_EQ(Resolve(Table("c.db")), Table("C.DB"));
    EXPECT_EQ(Resolve(Table("A.DB")), Table("A.db"));
    EXPECT_EQ(Resolve(Table("nothing.db")), QString());
}

// Every table of the set, laid out left to right until X reaches 1000, then
// 200 lower whatever the boxes' heights.
TEST_F(InsertTablesTest, RowsBreakAtOneThousandAndStep200) {
    QStringList All;
    for (const auto& Entry : fs::directory_iterator(Tables))
        if (QString::fromStdString(Entry.path().extension().string()).toUpper() == ".DB")
            All << QString::fromStdString(Entry.path().string());
    All.sort();
    InsertFromDialog(All);
    const QList<TTablePaint*> Made = Boxes();
    ASSERT_GE(Made.size(), 10);

    int X = 50, Y = 50, Rows = 1;
    for (TTablePaint* Box : Made) {
        X = RoundUpToMultiple(X, 8);
        Y = RoundUpToMultiple(Y, 8);
        EXPECT_EQ(Box->GetLeft(), X) << Box->TableFile().toStdString();
        EXPECT_EQ(Box->GetTop(), Y) << Box->TableFile().toStdString();
        X += Box->GetWidth() + 40 + 50;
        if (X >= 1000) {
            X = 50;
            Y += 200;
            ++Rows;
        }
    }
    EXPECT_GE(Rows, 2);
}

// More fields than the descriptor room the engine's callers usually give.
TEST_F(InsertTablesTest, ATableWithMoreThan500FieldsKeepsEveryField) {
    engine::dbase::TDbfTableShape Shape;
    Shape.Level = 7;
    for (int I = 1; I <= 600; ++I)
        Shape.Fields.push_back({"F" + std::to_string(I), 'C', 1});
    const std::string Path = (Tables / "wide.dbf").string();
    try {
        engine::dbase::CreateDbfTable(Path, Shape);
    } catch (const std::exception& Error) {
        GTEST_SKIP() << "the engine does not write such a table: " << Error.what();
    }
    InsertFromDialog({QString::fromStdString(Path)});
    const QList<TTablePaint*> Made = Boxes();
    ASSERT_EQ(Made.size(), 1) << (Script.Messages().empty()
                                      ? std::string()
                                      : Script.LastMessage().Text.toStdString());
    ASSERT_EQ(Made[0]->FieldCount(), 600);
    EXPECT_EQ(Made[0]->FieldEntry(599).Name(), QStringLiteral("F600"));
    EXPECT_EQ(Made[0]->FieldEntry(599).Desc.iFldNum, 600);
}

// The program upper-cases names as Qt does and the engine must find them the
// same way, for every letter there is.
TEST(TableNameCase, TheEngineUpperCasesEveryCharacterAsTheProgramDoes) {
    int Differences = 0;
    for (char32_t C = 1; C <= 0x10FFFF; ++C) {
        if (C >= 0xD800 && C <= 0xDFFF)
            continue;
        const QString Name = QString::fromUcs4(&C, 1);
        const std::string Engine = engine::UpperName(Name.toStdString());
        if (Engine != Name.toUpper().toStdString() && ++Differences <= 10)
            ADD_FAILURE() << "U+" << std::hex << static_cast<unsigned>(C) << ": engine " << Engine
                          << ", program " << Name.toUpper().toStdString();
    }
    EXPECT_EQ(Differences, 0);
}

// Folders and files named in German, Russian and Greek, both drivers: the
// boxes come, with the constraints' tables, and keep the names as chosen.
TEST_F(InsertTablesTest, TablesInFoldersWithNonAsciiNamesInsertAndShow) {
    const fs::path Folder = Tables.parent_path() / "Dätenbänk" / "Данные Ελληνικά";
    fs::create_directories(Folder);
    for (const auto& Entry : fs::directory_iterator(Tables))
        fs::copy_file(Entry.path(), Folder / Entry.path().filename());
    engine::dbase::TDbfTableShape Shape;
    Shape.Level = 4;
    Shape.Fields = {{"NR", 'N', 5}, {"NOTIZ", 'M'}};
    Shape.Tags = {{"NR", "NR"}};
    engine::dbase::CreateDbfTable((Folder / "Πελάτες_ß.dbf").string(), Shape);

    const QString Chosen[] = {QString::fromStdString((Folder / "C.DB").string()),
                              QString::fromStdString((Folder / "Πελάτες_ß.dbf").string())};
    InsertFromDialog({Chosen[0], Chosen[1]});
    EXPECT_TRUE(Script.Messages().empty())
        << (Script.Messages().empty() ? "" : Script.LastMessage().Text.toStdString());
    const QList<TTablePaint*> Made = Boxes();
    ASSERT_EQ(Titles(Made), (QStringList{"C.DB", "ΠΕΛΆΤΕΣ_SS.DBF", "A.DB", "B.DB"}));
    for (int I : {0, 1}) {
        EXPECT_EQ(Made[I]->TableFile(), Chosen[I]);
        EXPECT_EQ(Made[I]->TableKey(), Chosen[I].toUpper());
    }
    EXPECT_EQ(Made[1]->FieldCount(), 2);
    EXPECT_TRUE(Made[1]->FieldEntry(0).Flags() & ffIndexed);
}
