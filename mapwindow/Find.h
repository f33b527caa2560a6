#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QScrollArea;

// The letters a to z made capitals; every other character stays as it is.
QString UpperAZ(const QString& Text);

// The item the incremental search selects for the upper-cased Text, starting at Selected:
// a name beginning with it from Selected to the last, then before Selected; then a name
// holding it anywhere, in the same two runs. -1 when no name matches.
int SearchNames(const QStringList& UpperNames, const QString& UpperText, int Selected);

// The Find Table dialog: the names of the map's tables in stacking order, searched as the
// user types. It closes with OK only on a text that is one of the names.
class TFindForm : public QDialog {
    Q_OBJECT
public:
    static constexpr int DesignClientWidth = 251;
    static constexpr int DesignClientHeight = 288;

    // Names, in stacking order, one per box.
    explicit TFindForm(const QStringList& Names, QWidget* Parent = nullptr);

    QLineEdit* FindEdit = nullptr;
    QListWidget* FindListBox = nullptr;
    QPushButton* OkBitBtn = nullptr;
    QPushButton* CancelarBitBtn = nullptr;
    QScrollArea* ScrollBox1 = nullptr;
    QLabel* HintPanel = nullptr;

    void FindEditChange();
    void FindListBoxClick();
    void FindListBoxDblClick();
    void OkBitBtnClick();

    // The list item selected, -1 for none.
    int ItemIndex() const;

protected:
    void showEvent(QShowEvent* Event) override;

private:
    void FormCreate(const QStringList& Names);
    void SelectItem(int Index);

    // The names upper-cased once: every keystroke searches all of them.
    QStringList FUpperNames;
    // Set while the program moves the list's selection, which is no click of the user's.
    bool FSelecting = false;
};
