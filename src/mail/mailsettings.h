#pragma once

#include "core/bytes.h"

#include <QString>

class TMyReg;

/// How the connection to the server is secured ("Beveiliging:").
enum class MailSecurity : int
{
    None = 0, // "Geen"
    Tls = 1,  // "TLS": STARTTLS, required
    Ssl = 2,  // "SSL": TLS from the first byte
};

/// "Verzendmethode:"; the numbers are stored in the file.
enum class SendMethod : int
{
    Single = 0, // "Ieder e-mailadres apart verzenden"
    To = 1,     // "Als één e-mail verzenden"
    Bcc = 2,    // "Als één e-mail verzenden via BCC"
};

/// Who the mail goes to (" Aan: ").
enum class RecipientChoice
{
    Typed,    // "Typ adres"
    Current,  // "Huidig record"
    Selected, // "Geselecteerde records"
    All,      // "Alle records"
};

enum class MailPriority
{
    High,   // "Hoog"
    Normal, // "Standaard"
    Low,    // "Laag"
};

/// The per-file e-mail settings block (36 bytes).
struct MailFileSettings
{
    static constexpr quint32 kSetBit = 0x01;
    static constexpr quint32 kNoWrapBit = 0x02;
    static constexpr quint32 kNoFieldsBit = 0x04;

    int pauseMs = 500;
    int field = 0;
    SendMethod method = SendMethod::Single;
    int replyToIndex = 0;
    quint32 flags = 0;
    int maxAddresses = 50;

    /// Reads the block; values out of range take their defaults.
    static MailFileSettings read(const FixedBlock<36>& block);
    /// The block as stored: unused bytes 0.
    FixedBlock<36> block() const;
};

/// The SMTP account. The password is never kept in a settings file: see PasswordStore.
struct SmtpAccount
{
    QString host;
    int port = 25;
    MailSecurity security = MailSecurity::None;
    bool authenticate = false; // "Voor deze server is verificatie vereist"
    QString user;
    QString password;
    QString sender;
    /// Certificates of the authorities the server's certificate is checked against; empty:
    /// the system's.
    QString caFile;
    int timeoutSeconds = 30;

    /// Whether a user name and password are sent (authentication asked or a user name given).
    bool logsIn() const { return authenticate || !user.isEmpty(); }
    /// Logging in over a connection without TLS shows the password to anyone on the way.
    bool passwordInClear() const { return logsIn() && security == MailSecurity::None; }
};

/// Host settings in the program settings (host, user name, sender, flags, port, CA file);
/// never the password.
SmtpAccount readAccount(const TMyReg& settings);
void writeAccount(TMyReg& settings, const SmtpAccount& account);

/// The port rules of the settings page.
namespace mailports {
/// After choosing `security` with the port text `port`: the port to show.
QString portForSecurity(MailSecurity security, const QString& port);
/// After typing `port` with `security` chosen: the security to choose.
MailSecurity securityForPort(const QString& port, MailSecurity security);
/// "Standaard": 465 without SSL gives SSL, else 587 without TLS gives TLS, else 25 and none.
void standard(QString& port, MailSecurity& security);
} // namespace mailports
