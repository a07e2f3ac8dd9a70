#pragma once

// Finding toolkit views below a view. The toolkit's classes carry no meta-object of their own,
// so findChild<ui::Label*> would take any widget of the nearest Qt class: these go by C++ type.
#include <QList>
#include <QString>
#include <QWidget>

namespace pavo::test {

template <typename T>
QList<T*> viewsOf(QWidget* root)
{
    QList<T*> out;
    if (!root)
        return out;
    for (QWidget* w : root->findChildren<QWidget*>())
        if (auto* t = dynamic_cast<T*>(w))
            out << t;
    return out;
}

template <typename T>
T* viewNamed(QWidget* root, const QString& name)
{
    if (!root)
        return nullptr;
    for (QWidget* w : root->findChildren<QWidget*>(name))
        if (auto* t = dynamic_cast<T*>(w))
            return t;
    return nullptr;
}

} // namespace pavo::test
