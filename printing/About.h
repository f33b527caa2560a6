#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class QWidget;

// The About box: product, version and the program's pictures.
class TAboutBox : public QDialog {
    Q_OBJECT
public:
    static constexpr int DesignClientWidth = 370;
    static constexpr int DesignClientHeight = 344;

    explicit TAboutBox(QWidget* Parent = nullptr);

    QWidget* Panel1 = nullptr;
    QWidget* ProgramIcon = nullptr;
    QLabel* ProductName = nullptr;
    QLabel* Version = nullptr;
    QWidget* MapPicture = nullptr;
    QPushButton* OKButton = nullptr;

protected:
    void showEvent(QShowEvent* Event) override;
};

// Created at start-up; lives until the program ends.
extern TAboutBox* AboutBox;
