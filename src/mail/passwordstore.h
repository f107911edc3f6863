#pragma once

#include <QString>
#include <optional>

/// Where the SMTP password lives: the desktop's secret store in the program, a fake in tests.
/// Passwords never go into a settings file, a log or a command line.
class PasswordStore
{
public:
    virtual ~PasswordStore() = default;
    /// The password kept for `account` (host and user name), nothing when none is kept.
    virtual std::optional<QString> read(const QString& account) = 0;
    /// Keeps `password` for `account`; an empty password removes it. False on failure.
    virtual bool write(const QString& account, const QString& password) = 0;

    /// The key a password is kept under.
    static QString accountKey(const QString& host, const QString& user)
    {
        return user + QLatin1Char('@') + host;
    }
};
