#pragma once
// A window's table from menu-item name (the item's objectName) to the
// handler the item runs. Each window fills it in one place per subsystem
// (Window1::addPrintingHandlers and the like) and runs it by name from the
// items' triggered signals.
#include <functional>
#include <QHash>
#include <QString>
#include <QStringList>

class MenuHandlers {
public:
    using Handler = std::function<bool()>;

    // Names compared with or without regard to letter case.
    explicit MenuHandlers(Qt::CaseSensitivity cs = Qt::CaseSensitive) : m_cs(cs) {}

    // Registers the handler of a name, or replaces the one it had.
    void add(const QString &name, Handler handler)
    {
        const QString key = keyOf(name);
        if (!m_handlers.contains(key))
            m_names << name;
        m_handlers.insert(key, std::move(handler));
    }

    // Runs the handler of the name and gives its answer; false when the
    // name has none.
    bool invoke(const QString &name) const
    {
        const auto it = m_handlers.constFind(keyOf(name));
        return it != m_handlers.constEnd() && it.value()();
    }

    // The names with a handler, in the order they were first added.
    QStringList names() const { return m_names; }

private:
    QString keyOf(const QString &name) const { return m_cs == Qt::CaseSensitive ? name : name.toLower(); }

    Qt::CaseSensitivity m_cs;
    QHash<QString, Handler> m_handlers;
    QStringList m_names;
};
