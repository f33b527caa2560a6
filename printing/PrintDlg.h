#pragma once

#include "printing/PrintOptions.h"

class QCheckBox;
class QGroupBox;

// Print Properties Options: the printer and which properties of the selected tables print.
// A check box below another is enabled only while the one above it is checked, and is
// unchecked when it is disabled.
class TPrintTableForm : public TPrintOptionsForm {
    Q_OBJECT
public:
    static constexpr int DesignClientWidth = 323;
    static constexpr int DesignClientHeight = 219;

    explicit TPrintTableForm(QWidget* Parent = nullptr);

    QGroupBox* PrintWhatGroupBox = nullptr;
    QCheckBox* TablePropertiesCheckBox = nullptr;
    QCheckBox* FieldsListCheckBox = nullptr;
    QCheckBox* DetailedInfoCheckBox = nullptr;
    QCheckBox* IndexInfoCheckBox = nullptr;
    QCheckBox* ValidityCheckCheckBox = nullptr;
    QCheckBox* ReferientialIntegritiesCheckBox = nullptr;
    QCheckBox* OnlyDelailReferientialsCheckBox = nullptr;

    void FieldsListCheckBoxClick();
    void DetailedInfoCheckBoxClick();
    void ReferientialIntegritiesCheckBoxClick();
    // The Fields List and Referiential Integrities rules, then the current printer.
    void FormActivate() override;
};

// Created at start-up; lives until the program ends.
extern TPrintTableForm* PrintTableForm;
