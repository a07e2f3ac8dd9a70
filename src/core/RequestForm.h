#pragma once

#include <QString>

#include <initializer_list>
#include <utility>

// The "data" text of a request: name=value pairs joined by "&", every value percent-escaped
// as UTF-8 on its own (only letters, digits and "-._~" stay as they are), so that a typed
// "&", "=", "+" or "%" stays inside its value. The names are ours and need no escaping.
class RequestForm {
public:
    RequestForm() = delete;
    static QString escape(const QString& value);
    static QString join(std::initializer_list<std::pair<const char*, QString>> fields);
};
