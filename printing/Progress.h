#pragma once

#include <QDialog>

class QProgressBar;

// Print Progress: how far printing has gone, from 0 to 100. It stays on top of the program's
// windows while it is shown and has no buttons: printing ends by itself.
class TPrintProgressForm : public QDialog {
    Q_OBJECT
public:
    static constexpr int DesignClientWidth = 240;
    static constexpr int DesignClientHeight = 44;

    explicit TPrintProgressForm(QWidget* Parent = nullptr);

    QProgressBar* PrintProgressBar = nullptr;

    // Shown from the first page to the last; Percent is shown at once.
    void Start();
    void SetPosition(int Percent);
    void Finish();
};

// Created at start-up; lives until the program ends.
extern TPrintProgressForm* PrintProgressForm;
