#pragma once
// The main window's toolbar: "Collection", "Wish List", a separator and
// "Search Statistics". Its actions are named ToolItem1, ToolItem2, ToolItem4
// and ToolItem3; a press is reported with the pressed item.
#include <QToolBar>

class Toolbar1 : public QToolBar {
    Q_OBJECT
public:
    explicit Toolbar1(QWidget *parent = nullptr);
    QAction *ToolItem1 = nullptr;
    QAction *ToolItem2 = nullptr;
    QAction *ToolItem4 = nullptr;
    QAction *ToolItem3 = nullptr;

signals:
    void itemPressed(QAction *item);
};
