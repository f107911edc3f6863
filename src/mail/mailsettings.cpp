/*
 * Converts mail settings between their stored forms and these structs: a 36-byte per-file block
 * read back with range checks, and the SMTP account kept as keys in the program settings, where
 * flag bits encode authentication and security. The mailports functions keep the port text and the
 * security choice of the settings page consistent with each other.
 */
#include "mailsettings.h"

#include "storage/programsettings.h"

MailFileSettings MailFileSettings::read(const FixedBlock<36>& block)
{
    MailFileSettings s;
    // Offsets are byte positions; bytes 4 to 7 and 28 to 35 are not read here. A pause of 300 or
    // 200000 falls back to 500.
    const qint32 pause = block.i32(0);
    s.pauseMs = pause >= 500 && pause <= 100000 ? pause : 500;
    s.field = qMax(0, block.i32(8));
    const qint32 method = block.i32(12);
    s.method = method >= 0 && method <= 2 ? SendMethod(method) : SendMethod::Single;
    s.replyToIndex = qMax(0, block.i32(16));
    s.flags = quint32(block.i32(20));
    const qint32 max = block.i32(24);
    s.maxAddresses = max >= 1 && max <= 500 ? max : 50;
    return s;
}

FixedBlock<36> MailFileSettings::block() const
{
    FixedBlock<36> b;
    b.setI32(0, pauseMs);
    b.setI32(8, field);
    b.setI32(12, int(method));
    b.setI32(16, replyToIndex);
    b.setI32(20, qint32(flags));
    b.setI32(24, maxAddresses);
    return b;
}

namespace {
constexpr quint32 kAuthBit = 0x01;
constexpr quint32 kSecureBit = 0x02; // older settings: some secure connection
} // namespace

SmtpAccount readAccount(const TMyReg& settings)
{
    SmtpAccount a;
    a.host = settings.LeesString(QStringLiteral("M1"));
    a.user = settings.LeesString(QStringLiteral("M2"));
    a.sender = settings.LeesString(QStringLiteral("M4"));
    a.caFile = settings.LeesString(QStringLiteral("MailCAFile"));
    // Bit 0 asks for authentication, bits 4..7 hold the security number and bit 1 marks the older
    // secure setting. Example: 0x21 gives authentication with Ssl; 0x02 gives Ssl with port 465
    // and Tls with any other port.
    const quint32 flags = quint32(settings.LeesInteger(QStringLiteral("L1")));
    const int port = settings.LeesInteger(QStringLiteral("port"));
    a.port = port > 0 ? port : 25;
    a.authenticate = flags & kAuthBit;
    const int security = int((flags >> 4) & 0x0F);
    a.security = security <= 2 ? MailSecurity(security) : MailSecurity::None;
    if ((flags & kSecureBit) && a.security == MailSecurity::None)
        a.security = a.port == 465 ? MailSecurity::Ssl : MailSecurity::Tls;
    if (a.sender.isEmpty())
        a.sender = a.user;
    return a;
}

void writeAccount(TMyReg& settings, const SmtpAccount& a)
{
    settings.SchrijfString(QStringLiteral("M1"), a.host);
    settings.SchrijfString(QStringLiteral("M2"), a.user);
    settings.SchrijfString(QStringLiteral("M4"), a.sender);
    settings.SchrijfString(QStringLiteral("MailCAFile"), a.caFile);
    // Bit 1 is never written, so after a write the older secure bit is gone and bits 4..7 alone
    // carry the security.
    settings.SchrijfInteger(QStringLiteral("L1"),
                            qint32((a.authenticate ? kAuthBit : 0) | (quint32(a.security) << 4)));
    settings.SchrijfInteger(QStringLiteral("port"), a.port);
}

namespace mailports {

QString portForSecurity(MailSecurity security, const QString& port)
{
    // Only an empty port or the plain default 25 is replaced; a port the user typed, such as 2525,
    // stays.
    if (port.isEmpty() || port == u"25") {
        if (security == MailSecurity::Tls)
            return QStringLiteral("587");
        if (security == MailSecurity::Ssl)
            return QStringLiteral("465");
    }
    return port;
}

MailSecurity securityForPort(const QString& port, MailSecurity security)
{
    if (security != MailSecurity::None)
        return security;
    if (port == u"465")
        return MailSecurity::Ssl;
    if (port == u"587")
        return MailSecurity::Tls;
    return security;
}

void standard(QString& port, MailSecurity& security)
{
    // Example: 465 with Tls becomes Ssl and 587 with None becomes Tls, with the port kept. A pair
    // that already matches, such as 465 with Ssl, falls through like any other port and is reset
    // to 25 with None.
    if (port == u"465" && security != MailSecurity::Ssl) {
        security = MailSecurity::Ssl;
    } else if (port == u"587" && security != MailSecurity::Tls) {
        security = MailSecurity::Tls;
    } else {
        port = QStringLiteral("25");
        security = MailSecurity::None;
    }
}

} // namespace mailports
