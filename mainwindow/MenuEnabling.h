#pragma once
// Which items of the main menu bar are enabled, and the delete item's text,
// for a view, a selection and the hidden-rows flag: one table keyed by the
// items' names.
#include <QMap>
#include <QString>

struct MenuEnabling {
    // Item name -> enabled, for every item whose enabling depends on the list.
    QMap<QString, bool> items;
    QString deleteText; // "" leaves the delete item's text as it is

    bool enabled(const QString &name) const { return items.value(name); }

    static MenuEnabling compute(int viewType, int listIndex, bool didHide);
};
