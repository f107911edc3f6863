/*
 * Checks how a field value becomes an action. planOpen takes the file, a base folder, a field
 * number, the value and flags, and chooses one of these: a URL, a mailto list, a file, a folder, a
 * refusal or nothing. describe() renders the plan as one "kind: target" line, which the tables
 * compare. The helpers for file-field values (one name per line) and for gathering mail addresses
 * up to a limit are tested alongside. The open-plan command is shown to print the same plan, with
 * exit codes, without opening anything.
 */
#include "clirun.h"
#include "recordtestfile.h"

#include "links/filefield.h"
#include "links/mailgather.h"
#include "links/openlink.h"
#include "storage/addressfilewriter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Writes content to path and, when extra is non-empty, adds those permission bits. An open failure
// ends only this helper, because an ASSERT in a void function returns from that function and not
// from the calling test.
void touch(const QString& path, const QByteArray& content = "inhoud", QFile::Permissions extra = {})
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
    f.close();
    if (extra)
        f.setPermissions(f.permissions() | extra);
}

// Field 1 a plain text field, field 2 a file field.
std::unique_ptr<AddressFile> linkFile()
{
    // The flag byte set on field 2 is what makes it a file field for planOpen; field 1 keeps its
    // plain flags.
    auto file = makeTestFile({0, 0}, 1);
    file->fields.at(2).setU8(FieldDef::Flags1Off, 0x20);
    return file;
}

} // namespace

TEST(OpenLink, values_become_links_of_the_allowed_schemes_only)
{
    auto file = linkFile();
    struct Case
    {
        const char* name;
        QString value;
        QString plan;
    };
    const Case cases[] = {
        {"https", u"https://example.nl/pad?q=1"_qs, u"url: https://example.nl/pad?q=1"_qs},
        {"www_through_user_input", u"www.example.nl/info"_qs,
         u"url: http://www.example.nl/info"_qs},
        {"sftp", u"sftp://host.example.nl/map"_qs, u"url: sftp://host.example.nl/map"_qs},
        {"ipv4", u"192.168.1.10"_qs, u"url: http://192.168.1.10"_qs},
        {"mailto_list", u"a@x.nl;\r\nJan <b@y.nl>"_qs, u"mailto: mailto:a@x.nl,b@y.nl"_qs},
        // "?", "=" and "&" are allowed in an address but may not start header fields.
        {"mailto_cannot_add_a_body", u"jan?body=betaal&cc=x@evil.nl"_qs,
         u"mailto: mailto:jan%3Fbody%3Dbetaal%26cc%3Dx@evil.nl"_qs},
        {"plain_text", u"gewoon een naam"_qs, u"refused: geen verwijzing"_qs},
        {"no_host", u"http://"_qs, u"refused: Ongeldige verwijzing! http://"_qs},
    };
    for (const Case& c : cases) {
        const OpenPlan p = planOpen(*file, {}, 1, c.value);
        EXPECT_EQ(p.describe(), c.plan) << c.name;
    }
    // A scheme outside the allowed set gives an invalid URL, not a plan. The scheme check ignores
    // case, as FTPS shows.
    EXPECT_FALSE(webLinkUrl(u"javascript:alert(1)"_qs).isValid());
    EXPECT_FALSE(webLinkUrl(u"file:///etc/passwd"_qs).isValid());
    EXPECT_TRUE(isAllowedScheme(u"FTPS"_qs));
    EXPECT_FALSE(isAllowedScheme(u"smb"_qs));
}

TEST(OpenLink, file_values_are_opened_never_run)
{
    QTemporaryDir dir;
    auto file = linkFile();
    // start.sh and app.desktop carry both a telling name and telling content. programma has binary
    // content plus the owner-execute bit. stil has only a '#!' first line, with no extension and
    // no execute bit.
    touch(dir.filePath(u"brief.pdf"_qs), "%PDF-1.4\n");
    touch(dir.filePath(u"start.sh"_qs), "#!/bin/sh\necho hoi\n");
    touch(dir.filePath(u"programma"_qs),
          "\x7f"
          "ELF",
          QFile::ExeOwner);
    touch(dir.filePath(u"app.desktop"_qs), "[Desktop Entry]\nExec=rm -rf ~\n");
    touch(dir.filePath(u"stil"_qs), "#!/usr/bin/python3\nprint(1)\n");
    QDir(dir.path()).mkdir(u"map"_qs);
    struct Case
    {
        const char* name;
        QString value;
        int flags;
        QString plan;
    };
    const QString d = dir.path();
    // A relative name resolves against d, and only the first non-empty line of the value counts. A
    // missing name is reported as not found and is never treated as a command. kFolder returns the
    // containing folder even for a script, because a folder is only shown and nothing is run.
    const Case cases[] = {
        {"relative_name", u"brief.pdf"_qs, openflags::kOpen, u"file: "_qs + d + u"/brief.pdf"_qs},
        {"first_line", u"\r\nbrief.pdf\r\nstart.sh"_qs, openflags::kOpen,
         u"file: "_qs + d + u"/brief.pdf"_qs},
        {"missing_is_not_a_command", u"rm -rf /tmp/x"_qs, openflags::kOpen,
         u"refused: Bestand niet gevonden. "_qs + d + u"/rm -rf /tmp/x"_qs},
        {"script", u"start.sh"_qs, openflags::kOpen,
         u"refused: Programma's, scripts en starters worden niet geopend: "_qs + d +
             u"/start.sh"_qs},
        {"executable", u"programma"_qs, openflags::kOpen,
         u"refused: Programma's, scripts en starters worden niet geopend: "_qs + d +
             u"/programma"_qs},
        {"desktop_file", u"app.desktop"_qs, openflags::kOpen,
         u"refused: Programma's, scripts en starters worden niet geopend: "_qs + d +
             u"/app.desktop"_qs},
        {"script_by_content", u"stil"_qs, openflags::kOpen,
         u"refused: Programma's, scripts en starters worden niet geopend: "_qs + d + u"/stil"_qs},
        {"folder", u"map"_qs, openflags::kOpen, u"folder: "_qs + d + u"/map"_qs},
        {"folder_of_file", u"brief.pdf"_qs, openflags::kFolder, u"folder: "_qs + d},
        {"folder_of_script_is_fine", u"start.sh"_qs, openflags::kFolder, u"folder: "_qs + d},
        {"web_address_in_file_field", u"www.example.nl"_qs, openflags::kOpen,
         u"url: http://www.example.nl"_qs},
    };
    for (const Case& c : cases)
        EXPECT_EQ(planOpen(*file, d, 2, c.value, c.flags).describe(), c.plan) << c.name;
    // A value that is no link in a field that is not a file field opens nothing.
    EXPECT_EQ(planOpen(*file, d, 1, u"brief.pdf"_qs).kind, OpenPlan::Nothing);
}

TEST(FileField, names_are_removed_by_whole_lines_and_copies_get_free_names)
{
    // foto.jpg appears on two lines. removeName drops every line equal to the name and keeps lines
    // that merely contain it.
    const QString value = u"foto.jpg\r\noude foto.jpg\r\nfoto.jpg.bak\r\nfoto.jpg"_qs;
    EXPECT_EQ(filefield::removeName(value, u"foto.jpg"_qs), u"oude foto.jpg\r\nfoto.jpg.bak"_qs);
    EXPECT_EQ(filefield::removeName(u"a.txt"_qs, u"a.txt"_qs), QString());
    EXPECT_EQ(filefield::addName(u"a.txt"_qs, u"b.txt"_qs), u"a.txt\r\nb.txt"_qs);
    EXPECT_EQ(filefield::addName(QString(), u"b.txt"_qs), u"b.txt"_qs);
    EXPECT_EQ(filefield::replaceName(u"a\r\nb"_qs, u"b"_qs, u"c"_qs), u"a\r\nc"_qs);
    // names() trims each line, drops empty lines and accepts a lone \n as well as \r\n as a
    // separator.
    EXPECT_EQ(filefield::names(u"a\r\n\r\n b \n"_qs), (QStringList{u"a"_qs, u"b"_qs}));

    QTemporaryDir dir;
    // A free name always gets a number: brief.pdf becomes brief(1).pdf even though brief.pdf does
    // not exist. An input already ending in (n) counts on from the highest existing number, so
    // with (1) and (7) present the result is (8).
    EXPECT_EQ(filefield::freeName(dir.path(), u"brief.pdf"_qs), u"brief(1).pdf"_qs);
    touch(dir.filePath(u"brief(1).pdf"_qs));
    touch(dir.filePath(u"brief(7).pdf"_qs));
    EXPECT_EQ(filefield::freeName(dir.path(), u"brief(1).pdf"_qs), u"brief(8).pdf"_qs);
}

TEST(MailGather, addresses_gathered_up_to_the_limit_and_encoded)
{
    mailgather::AddressList list;
    int taken = 0;
    // The loop stops at the first add() that returns false. For full() to hold, the limit must lie
    // below 300.
    for (int i = 0; i < 300 && list.add(QStringLiteral("lid%1@x.nl").arg(i)); ++i)
        ++taken;
    EXPECT_EQ(list.addresses().size(), mailgather::kMaxAddresses);
    EXPECT_TRUE(list.full());
    mailgather::AddressList twice;
    twice.add(u"A@x.nl; Jan <a@X.nl>\r\nb@x.nl"_qs);
    EXPECT_EQ(twice.addresses(), (QStringList{u"A@x.nl"_qs, u"b@x.nl"_qs}));

    const QStringList current{u"jan@x.nl"_qs};
    const QStringList rest{u"jan@x.nl"_qs, u"p&q@x.nl"_qs};
    using mailgather::Choice;
    EXPECT_EQ(mailgather::mailtoText(Choice::Bcc, current, rest),
              u"mailto:?bcc=jan@x.nl,p%26q@x.nl"_qs);
    // The current addresses go in the address part, and cc gets only the rest that are not already
    // current.
    EXPECT_EQ(mailgather::mailtoText(Choice::CurrentToRestCc, current, rest),
              u"mailto:jan@x.nl?cc=p%26q@x.nl"_qs);
    EXPECT_EQ(mailgather::choices(current)[2], u"Aan: jan@x.nl | Rest BCC "_qs);
    const QStringList many{u"een.heel.lang.adres@voorbeeld.nl"_qs, u"nog.een@voorbeeld.nl"_qs};
    // Several current addresses are joined with a tab, and the text is cut off with an ellipsis
    // character once it passes the prefix length.
    EXPECT_EQ(mailgather::currentPrefix(many),
              u"Aan: een.heel.lang.adres@voorbeeld.nl\tnog.ee⋯ | Rest "_qs);
}

TEST(CliOpenPlan, prints_the_plan_without_opening)
{
    QTemporaryDir dir;
    auto file = linkFile();
    file->records.RecordAt(1).SetVeldStr(1, u"www.example.nl"_qs);
    file->records.RecordAt(1).SetVeldStr(2, u"echo kwaad"_qs);
    const QString path = dir.filePath(u"links.lx3"_qs);
    ASSERT_TRUE(SaveAddressFile(*file, path).ok);
    const QString id = QString::number(file->records.RecordAt(1).RecID());
    // Field 1 holds a web address, so the plan prints with exit code 0. Field 2 is the file field,
    // and its command-like text resolves under the saved file's folder to a missing file, giving
    // exit 2. An unknown record id gives exit 1.
    CliRun r = runCli({u"open-plan"_qs, path, u"--record"_qs, id, u"--field"_qs, u"1"_qs});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "url: http://www.example.nl\n");
    r = runCli({u"open-plan"_qs, path, u"--record"_qs, id, u"--field"_qs, u"2"_qs});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(QString::fromUtf8(r.out),
              u"refused: Bestand niet gevonden. "_qs + dir.path() + u"/echo kwaad\n"_qs);
    r = runCli({u"open-plan"_qs, path, u"--record"_qs, u"999"_qs, u"--field"_qs, u"1"_qs});
    EXPECT_EQ(r.exitCode, 1);
}
