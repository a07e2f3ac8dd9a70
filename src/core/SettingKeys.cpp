/*
 * Ties each setting type to its accessors in PublicFunction, so a key object holds only a name and
 * each read or write goes to the store. The bodies are visible only here, and other files link
 * against them.
 */
#include "core/SettingKeys.h"

#include "core/PublicFunction.h"

template <typename T>
void SettingKey<T>::remove() const
{
    // An invalid value through the object accessor stands for removal, whatever type T is.
    PublicFunction::setLocalIdDataValue(QVariant(), key());
}

template <> bool SettingKey<bool>::value() const { return PublicFunction::getLocalDataBoolen(key()); }
template <> void SettingKey<bool>::setValue(const bool& value) const { PublicFunction::setLocalDataBoolen(value, key()); }

template <> QString SettingKey<QString>::value() const { return PublicFunction::getLocalStringDataValue(key()); }
template <> void SettingKey<QString>::setValue(const QString& value) const
{
    PublicFunction::setLocalDataString(value, key());
}

template <> int SettingKey<int>::value() const { return PublicFunction::getLocalIdDataValue(key()).toInt(); }
template <> void SettingKey<int>::setValue(const int& value) const { PublicFunction::setLocalIdDataValue(value, key()); }

template <> QVariant SettingKey<QVariant>::value() const { return PublicFunction::getLocalIdDataValue(key()); }
template <> void SettingKey<QVariant>::setValue(const QVariant& value) const
{
    PublicFunction::setLocalIdDataValue(value, key());
}

// Generates remove() for each type; a further type needs its accessors and a line here.
template class SettingKey<bool>;
template class SettingKey<QString>;
template class SettingKey<int>;
template class SettingKey<QVariant>;
