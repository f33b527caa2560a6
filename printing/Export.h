#pragma once

#include "platform/UiScript.h"
#include "printing/ExportFormats.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

// Export Map: what the map is exported as, at which zoom, and whether all of it or only the
// selected tables. The options chosen stay in the controls after the dialog closes.
class TExportForm : public QDialog {
    Q_OBJECT
public:
    static constexpr int DesignClientWidth = 226;
    static constexpr int DesignClientHeight = 130;

    explicit TExportForm(QWidget* Parent = nullptr);

    QLabel* ExportAsLabel = nullptr;
    QComboBox* ExportAsComboBox = nullptr;
    QLabel* ZoomLabel = nullptr;
    QComboBox* ZoomComboBox = nullptr;
    QCheckBox* Win31CheckBox = nullptr;
    QCheckBox* SelectedCheckBox = nullptr;
    QPushButton* ExportBitBtn = nullptr;
    QPushButton* CancelBitBtn = nullptr;

    // "Win 3.1 MetaFile" is for metafiles only: choosing "Windows MetaFile" checks it,
    // choosing any other kind unchecks and disables it.
    void ExportAsComboBoxChange();
    // What the chosen options export as.
    TExportFormat ChosenFormat() const;
    platform::TModalResult ShowModal();
};

// Created at start-up; lives until the program ends.
extern TExportForm* ExportForm;
