#pragma once

#include <QString>

// Checks names that come from outside (account ids, server ids, image keys) before they
// become a folder or file name under one of our folders. A safe name holds only ASCII
// letters, digits, "_" and "-", is not empty and is at most kMaxLength characters long,
// so it can never climb out of its folder ("..", "/", "\\") or hide itself (".x").
class SafeName {
public:
    SafeName() = delete;

    static constexpr int kMaxLength = 64;

    // The empty text when `name` is safe, otherwise why it is refused (for logs and errors).
    static QString check(const QString& name);
    static bool isSafe(const QString& name) { return check(name).isEmpty(); }

    // `folder` + "/" + `name` when the name is safe; a null text (and `error` set) otherwise.
    static QString childPath(const QString& folder, const QString& name, QString* error = nullptr);
};
