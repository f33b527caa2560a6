#pragma once

#include <QMenu>

// A menu whose check items show a round mark while each stays independent of
// the others (an exclusive action group would uncheck the sisters).
class TRadioCheckMenu : public QMenu {
    Q_OBJECT
public:
    using QMenu::QMenu;

protected:
    void initStyleOption(QStyleOptionMenuItem* Option, const QAction* Action) const override;
};
