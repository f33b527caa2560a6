#pragma once

#include "printing/PrintOptions.h"

class QComboBox;
class QGroupBox;

// Print Map Options: the printer and the zoom the map is printed at.
class TMapPrintForm : public TPrintOptionsForm {
    Q_OBJECT
public:
    static constexpr int DesignClientWidth = 323;
    static constexpr int DesignClientHeight = 116;

    explicit TMapPrintForm(QWidget* Parent = nullptr);

    QGroupBox* ZoomGroupBox = nullptr;
    QComboBox* ZoomComboBox = nullptr;
};

// Created at start-up; lives until the program ends.
extern TMapPrintForm* MapPrintForm;
