#pragma once

#include <QString>

/// What kind of link a field value is, and where the link starts in it.
struct LinkHit
{
    enum Kind {
        None = 0,
        Http = 1,
        Https = 2,
        Www = 3,
        Email = 4,
        Home = 5,
        Ftp = 6,
        IPv4 = 7,
        Ftps = 8,
        Sftp = 9,
    };
    int kind = None;
    int position = -1; // where the hit starts in the trimmed text (0 for e-mail texts)

    bool isLink() const { return kind != None; }
};

/// Recognises web addresses, e-mail addresses (one or more, separated by ";" or line breaks),
/// IPv4 addresses and file-transfer addresses; the tests run in the order of the kinds.
/// With `mailOnly` only e-mail texts count.
LinkHit LinkKind(const QString& text, bool mailOnly = false);

/// One e-mail address as the mail and link code accept it.
bool isEmailAddress(const QString& address);

/// What to hand to the desktop to open the link in `text`: the text from the hit on; e-mail
/// texts as "mailto:" with ";" between the addresses; IPv4 addresses with "https://" and
/// "www."/"home." addresses with "http://" in front. Empty when the text is no link.
QString linkTarget(const QString& text);
