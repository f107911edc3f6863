#include "core/linkkind.h"

#include <gtest/gtest.h>

namespace {

TEST(LinkKind, KindsInTheirOrder)
{
    struct Case
    {
        const char* name;
        const char16_t* text;
        int kind;
        int position;
    };
    const Case cases[] = {
        {"http", u"zie:http://example.nl", LinkHit::Http, 4},
        {"slash_behind_the_last_blank", u"zie http://example.nl", LinkHit::None, -1},
        {"https", u"https://example.nl/a", LinkHit::Https, 0},
        {"www", u"www.example.nl", LinkHit::Www, 0},
        {"http_wins_over_www", u"http://www.example.nl", LinkHit::Http, 0},
        {"email", u"jan.jansen@example.nl", LinkHit::Email, 0},
        {"emails", u"a@example.nl; b@example.org", LinkHit::Email, 0},
        {"emails_on_lines", u"a@example.nl\r\nb@example.org", LinkHit::Email, 0},
        {"named_email", u"Jan Jansen <jan@example.nl>", LinkHit::Email, 0},
        {"home", u"home.example.nl", LinkHit::Home, 0},
        {"ftp", u"ftp://files.example.nl", LinkHit::Ftp, 0},
        {"ipv4", u"192.168.1.20/beheer", LinkHit::IPv4, 0},
        {"ftps", u"ftps://files.example.nl", LinkHit::Ftps, 0},
        {"sftp_is_not_ftp", u"sftp://files.example.nl", LinkHit::Sftp, 0},
        {"too_short", u"a@b", LinkHit::None, -1},
        {"plain_text", u"Kerkstraat 12", LinkHit::None, -1},
        {"multi_line_text", u"www.example.nl\r\ntweede regel", LinkHit::None, -1},
        {"slash_after_blank", u"zie www.example.nl/a b/c", LinkHit::None, -1},
        {"ip_with_letters", u"192.168.1.a", LinkHit::None, -1},
        {"ip_two_dots", u"192.168.1", LinkHit::None, -1},
    };
    // position is where the link starts, or -1 when there is none. Text before a scheme joined by
    // a colon, such as zie:, is skipped, but a blank before a slash makes the text plain. Text on
    // several lines counts only as a list of email addresses.
    for (const Case& c : cases) {
        const LinkHit hit = LinkKind(QString::fromUtf16(c.text));
        EXPECT_EQ(hit.kind, c.kind) << c.name;
        EXPECT_EQ(hit.position, c.position) << c.name;
    }
    // With the second argument true only email addresses count as links.
    EXPECT_FALSE(LinkKind(QStringLiteral("www.example.nl"), true).isLink());
    EXPECT_TRUE(LinkKind(QStringLiteral("jan@example.nl"), true).isLink());
}

TEST(LinkKind, EmailAddresses)
{
    // Accepted forms include a quoted local part, an IP address in brackets and a name with the
    // address in angle brackets.
    for (const char16_t* good : {u"jan@example.nl", u"jan.de.vries@sub.example.co.uk",
                                 u"o'brien+tag@example.ie", u"\"jan jansen\"@example.nl",
                                 u"jan@[192.168.1.1]", u"Jan <jan@example.nl>"})
        EXPECT_TRUE(isEmailAddress(QString::fromUtf16(good))) << QString::fromUtf16(good).toStdString();
    // Rejected: a dot at either end of a part or doubled, a hyphen at the edge of a domain label,
    // a domain without a dot, an octet over 255, an unclosed angle bracket, a blank, and letters
    // outside ASCII.
    for (const char16_t* bad :
         {u"jan@@example.nl", u"jan@example", u".jan@example.nl", u"jan@example.nl.", u"jan.@example.nl",
          u"jan..de@example.nl", u"jan@-example.nl", u"jan@example-.nl", u"jan@[300.1.1.1]",
          u"Jan <jan@example.nl", u"jan example@example.nl", u"@example.nl",
          u"zoë@example.nl" /* letters outside ASCII are not taken */})
        EXPECT_FALSE(isEmailAddress(QString::fromUtf16(bad))) << QString::fromUtf16(bad).toStdString();
}

TEST(LinkKind, TargetsToOpen)
{
    EXPECT_EQ(linkTarget(QStringLiteral("www.example.nl")), QStringLiteral("http://www.example.nl"));
    EXPECT_EQ(linkTarget(QStringLiteral("home.example.nl/x")), QStringLiteral("http://home.example.nl/x"));
    EXPECT_EQ(linkTarget(QStringLiteral("zie:https://example.nl")), QStringLiteral("https://example.nl"));
    EXPECT_EQ(linkTarget(QStringLiteral("a@example.nl\r\nb@example.nl")),
              QStringLiteral("mailto:a@example.nl;b@example.nl"));
    EXPECT_EQ(linkTarget(QStringLiteral("10.0.0.1")), QStringLiteral("https://10.0.0.1"));
    EXPECT_EQ(linkTarget(QStringLiteral("sftp://host/pad")), QStringLiteral("sftp://host/pad"));
    EXPECT_TRUE(linkTarget(QStringLiteral("gewone tekst")).isEmpty());
}

} // namespace
