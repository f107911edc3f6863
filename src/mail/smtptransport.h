#pragma once

#include "mailsettings.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <atomic>

/// What became of one message.
struct SmtpResult
{
    enum Status
    {
        Sent,
        NoConnection, // the server could not be reached
        NotSecure,    // TLS could not be set up or the server's certificate was not trusted
        Refused,      // login refused, a recipient refused, or the transfer failed
        Cancelled,
    };
    Status status = Sent;
    QString detail; // Dutch, for the user; empty when sent
    bool sent() const { return status == Sent; }
    /// Failures after which the next message will not fare better.
    bool stopsRun() const { return status == NoConnection || status == NotSecure; }
};

/// Sends messages over SMTP. "SSL" speaks TLS from the first byte, "TLS" requires STARTTLS;
/// the server's certificate and host name are always verified (against `caFile` when set).
/// Every message has its own connection.
class SmtpTransport final
{
public:
    explicit SmtpTransport(SmtpAccount account);

    /// Sends `message` from `from` to `recipients` (envelope addresses; blind copies are
    /// among them but not in the message). `cancel`, when set during the transfer, aborts it.
    SmtpResult send(const QString& from, const QStringList& recipients, const QByteArray& message,
                    const std::atomic_bool* cancel = nullptr) const;

private:
    SmtpAccount m_account;
};
