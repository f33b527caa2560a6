#pragma once

#include "app/MapFormFixture.h"
#include "diagram/TablePaint.h"

#include <QFileInfo>
#include <filesystem>

// The referential-integrity set of real Paradox tables (C depends on A and on B), copied so
// that nothing the engine may write next to a table touches the fixtures. Starts with a new,
// untitled map.
class JoinTablesTest : public MapFormTest {
protected:
    void SetUp() override {
        namespace fs = std::filesystem;
        const fs::path Joins = fs::path(MORKALINE_FIXTURES) / "paradox/leonhad-paradoxdriver/joins";
        if (!fs::is_directory(Joins))
            GTEST_SKIP() << "fixtures not found at " << Joins;
        Tables = fs::path(Dir.path().toStdString()) / "joins";
        fs::create_directories(Tables);
        for (const auto& Entry : fs::directory_iterator(Joins))
            fs::copy_file(Entry.path(), Tables / Entry.path().filename());
        Form().New1Click();
    }

    // As the dialog returns it: a full path.
    QString Table(const char* File) const {
        return QString::fromStdString((Tables / File).string());
    }
    void InsertFromDialog(const QStringList& Files) {
        Script.QueueFiles(Files);
        Form().Table2Click();
    }
    QList<TTablePaint*> Boxes() { return Form().MapState().Boxes(); }
    static QStringList Titles(const QList<TTablePaint*>& List) {
        QStringList Result;
        for (TTablePaint* Box : List)
            Result << QFileInfo(Box->TableFile()).fileName().toUpper();
        return Result;
    }

    std::filesystem::path Tables;
};
