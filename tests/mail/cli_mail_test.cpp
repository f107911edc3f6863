// Sending through lumidex-cli to a real SMTP server on the loopback address, started and
// stopped by each test; the delivered messages are read back with Python's email parser.
#include "clirun.h"
#include "recordtestfile.h"
#include "smtpserver.h"

#include "edit/recordedit.h"
#include "edit/undolist.h"
#include "mail/mailmerge.h"
#include "storage/addressfilewriter.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Turns a JSON array of strings from the test server's report into a list; a value that is not an
// array gives an empty list.
QStringList strings(const QJsonValue& v)
{
    QStringList out;
    for (const QJsonValue& x : v.toArray())
        out.append(x.toString());
    return out;
}

// A certificate for 127.0.0.1, signed by itself; it serves as its own authority.
bool makeCertificate(const QString& folder)
{
    // Creates an EC P-256 key without a passphrase (-nodes) and a certificate valid for two days,
    // both written into folder. The IP subjectAltName is what a client checks against 127.0.0.1.
    // Returns false if openssl fails or runs longer than 30 seconds.
    QProcess p;
    p.start(u"openssl"_qs,
            {u"req"_qs, u"-x509"_qs, u"-newkey"_qs, u"ec"_qs, u"-pkeyopt"_qs,
             u"ec_paramgen_curve:prime256v1"_qs, u"-nodes"_qs, u"-days"_qs, u"2"_qs, u"-subj"_qs,
             u"/CN=127.0.0.1"_qs, u"-addext"_qs, u"subjectAltName=IP:127.0.0.1"_qs, u"-keyout"_qs,
             folder + u"/key.pem"_qs, u"-out"_qs, folder + u"/cert.pem"_qs});
    return p.waitForFinished(30000) && p.exitCode() == 0;
}

// Prepares one temporary folder for a mail run: a saved address file, a body template, a folder
// where the test server stores what it receives, and an environment whose XDG data and config
// homes point inside the folder. That keeps the run's history and settings away from the user's
// own.
struct Fixture
{
    QTemporaryDir dir;
    QString file;
    QString body;
    QString out;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();

    // Records with e-mail address, name and a memo field.
    explicit Fixture(const QStringList& addresses)
    {
        // One record per given address. Record i gets addresses[i-1] in field 1 and "Lid i" in
        // field 2, which the {V2 Naam} code fills in.
        auto f = makeTestFile({0, 0, 10}, int(addresses.size()));
        f->setFieldName(1, u"E-mail"_qs);
        f->setFieldName(2, u"Naam"_qs);
        f->setFieldName(3, u"Notitie"_qs);
        for (int i = 1; i <= addresses.size(); ++i) {
            f->records.RecordAt(i).SetVeldStr(1, addresses[i - 1]);
            f->records.RecordAt(i).SetVeldStr(2, QStringLiteral("Lid %1").arg(i));
        }
        // Record 1 has a plain-text memo next to the file.
        f->header.setFileId(0x0A0B0C0D);
        // Only record 1 gets the value 1 in field 3. Record 3, lacking it, goes out without an
        // attachment in the first test.
        f->records.RecordAt(1).SetVeldValue(3, FieldValue::integer(1));
        file = dir.filePath(u"leden.lx3"_qs);
        EXPECT_TRUE(SaveAddressFile(*f, file).ok);
        UndoList undo;
        RecordEditor editor(*f, undo, nullptr);
        editor.setFileFolder(dir.path());
        // The side file's name is built from the file id, so the id must be set before this path
        // is asked for. The QFile flushes and closes when the constructor returns, before any run
        // reads it.
        QFile memo(SideFileAttachments(editor).sideFile(1, 3));
        EXPECT_TRUE(memo.open(QIODevice::WriteOnly)) << memo.fileName().toStdString();
        memo.write("Notitie van lid 1\n");
        body = dir.filePath(u"tekst.txt"_qs);
        QFile b(body);
        b.open(QIODevice::WriteOnly);
        b.write("Beste {V2 Naam},\nTot ziens.\n");
        b.close();
        out = dir.filePath(u"ontvangen"_qs);
        QDir().mkpath(out);
        // The CLI writes its mail history under this data folder, which is where history() looks.
        env.insert(u"XDG_DATA_HOME"_qs, dir.filePath(u"data"_qs));
        env.insert(u"XDG_CONFIG_HOME"_qs, dir.filePath(u"config"_qs));
    }
    // Gives every run the same base: the loopback server, field 1 as the recipient field, a sender
    // with a display name, and a subject holding a name code and non-ASCII text. Test-specific
    // options are added at the end.
    QStringList args(int port, const QStringList& extra) const
    {
        return QStringList{u"mail"_qs,        file,
                           u"--server"_qs,    u"127.0.0.1"_qs,
                           u"--port"_qs,      QString::number(port),
                           u"--from"_qs,      u"Vereniging <secretaris@example.nl>"_qs,
                           u"--field"_qs,     u"1"_qs,
                           u"--subject"_qs,   u"Uitnodiging voor {V2 Naam} – café"_qs,
                           u"--body-file"_qs, body} +
               extra;
    }
    // Returns one entry part per line, with empty lines dropped. If the file is missing, open
    // fails, readAll returns nothing and the list is empty.
    QStringList history() const
    {
        QFile f(dir.filePath(u"data/lumidex/LXRMAIlHST.TXT"_qs));
        f.open(QIODevice::ReadOnly);
        return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }
};

} // namespace

TEST(CliMail, one_by_one_over_plain_smtp_with_fields_attachments_and_history)
{
    if (!SmtpServer::available())
        GTEST_SKIP() << "python3-aiosmtpd missing";
    Fixture fx({u"anna@example.nl"_qs, u"geen adres"_qs, u"bert@example.org"_qs});
    // Empty options give a plain SMTP server with no STARTTLS and no login. port() stays 0 if the
    // server did not start, which the assert reports together with error().
    SmtpServer server(fx.out, {});
    ASSERT_GT(server.port(), 0) << server.error().toStdString();

    const CliRun r = runCli(fx.args(server.port(), {u"--attach-field"_qs, u"3"_qs}), false, fx.env);
    EXPECT_EQ(r.exitCode, 1) << r.err.constData(); // one record has no valid address
    // Each record gives one tab-separated row that starts with the recipient and ends with the
    // status. The bad address does not stop the run; its row shows the field text with «ID=…»
    // appended.
    const QStringList rows = QString::fromUtf8(r.out).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(rows.size(), 3) << r.out.constData();
    EXPECT_TRUE(rows[0].startsWith(u"anna@example.nl\tUitnodiging voor Lid 1 – café\t"_qs));
    EXPECT_TRUE(rows[0].endsWith(u"\tOK"_qs));
    EXPECT_TRUE(rows[1].contains(u"geen adres«ID="_qs));
    EXPECT_TRUE(rows[1].endsWith(u"\tFout e-mail adres!"_qs));
    EXPECT_TRUE(rows[2].endsWith(u"\tOK"_qs));

    // Only the two valid addresses reach the server, in record order.
    const QList<QJsonObject> mails = server.messages();
    ASSERT_EQ(mails.size(), 2);
    EXPECT_EQ(strings(mails[0][u"rcpt_tos"_qs]), QStringList{u"anna@example.nl"_qs});
    EXPECT_EQ(mails[0][u"subject"_qs].toString(), u"Uitnodiging voor Lid 1 – café"_qs);
    EXPECT_EQ(mails[0][u"text"_qs].toString(), u"Beste Lid 1,\nTot ziens.\n"_qs);
    EXPECT_EQ(mails[1][u"text"_qs].toString(), u"Beste Lid 3,\nTot ziens.\n"_qs);
    // The envelope sender is the bare address from --from, without its display name.
    EXPECT_EQ(mails[0][u"mail_from"_qs].toString(), u"secretaris@example.nl"_qs);
    const QJsonArray attached = mails[0][u"attachments"_qs].toArray();
    ASSERT_EQ(attached.size(), 1);
    // The memo is sent as an attachment named after field 3, with a .txt ending.
    EXPECT_EQ(attached[0][u"filename"_qs].toString(), u"Notitie.txt"_qs);
    EXPECT_TRUE(mails[1][u"attachments"_qs].toArray().isEmpty()); // record 3 has no memo
    EXPECT_FALSE(mails[0][u"has_bcc"_qs].toBool());
    // The subject is not ASCII: it travels encoded.
    EXPECT_TRUE(server.raw(0).contains("Subject: Uitnodiging voor Lid 1 =?UTF-8?B?"))
        << server.raw(0).constData();

    // Each entry takes four lines (recipients, subject, time, status), so three rows give twelve
    // lines. Index 7 is the status line of the second entry, the refused address.
    const QStringList history = fx.history();
    ASSERT_EQ(history.size(), 12);
    EXPECT_EQ(history[0], u"anna@example.nl"_qs);
    EXPECT_EQ(history[7], u"Fout e-mail adres!"_qs);
}

TEST(CliMail, bcc_batches_carry_no_bcc_header)
{
    if (!SmtpServer::available())
        GTEST_SKIP() << "python3-aiosmtpd missing";
    QStringList addresses;
    for (int i = 1; i <= 7; ++i)
        addresses.append(QStringLiteral("lid%1@example.nl").arg(i));
    // Record 2 holds two addresses, so seven records give eight addresses. With --max 3 they form
    // batches of 3, 3 and 2, and record 2's extra address stays in the first batch.
    addresses[1] = u"lid2@example.nl; extra@example.nl"_qs;
    Fixture fx(addresses);
    SmtpServer server(fx.out, {});
    ASSERT_GT(server.port(), 0) << server.error().toStdString();

    const CliRun r = runCli(
        fx.args(server.port(), {u"--method"_qs, u"bcc"_qs, u"--max"_qs, u"3"_qs}), false, fx.env);
    // Exit code 0, because every record has a valid address.
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    const QList<QJsonObject> mails = server.messages();
    ASSERT_EQ(mails.size(), 3);
    EXPECT_EQ(strings(mails[0][u"rcpt_tos"_qs]),
              (QStringList{u"lid1@example.nl"_qs, u"lid2@example.nl"_qs, u"extra@example.nl"_qs}));
    EXPECT_EQ(strings(mails[1][u"rcpt_tos"_qs]).size(), 3);
    EXPECT_EQ(strings(mails[2][u"rcpt_tos"_qs]),
              (QStringList{u"lid6@example.nl"_qs, u"lid7@example.nl"_qs}));
    for (const QJsonObject& m : mails) {
        EXPECT_FALSE(m[u"has_bcc"_qs].toBool());
        // There is no reply-to here, so the To list is empty and recipients exist only in the
        // envelope.
        EXPECT_TRUE(strings(m[u"to"_qs]).isEmpty());
        // With one e-mail for many records the codes take the first record's values.
        EXPECT_EQ(m[u"subject"_qs].toString(), u"Uitnodiging voor Lid 1 – café"_qs);
    }
}

TEST(CliMail, tls_required_never_falls_back_to_plain)
{
    if (!SmtpServer::available())
        GTEST_SKIP() << "python3-aiosmtpd missing";
    Fixture fx({u"anna@example.nl"_qs});
    SmtpServer server(fx.out, {}); // offers no STARTTLS
    ASSERT_GT(server.port(), 0) << server.error().toStdString();
    // The password comes from the environment. With --security tls the client needs STARTTLS
    // before it logs in, so a server without it gives a connection failure and receives nothing.
    fx.env.insert(u"LUMIDEX_MAIL_PASSWORD"_qs, u"geheim"_qs);
    const CliRun r =
        runCli(fx.args(server.port(), {u"--security"_qs, u"tls"_qs, u"--user"_qs, u"jan"_qs}),
               false, fx.env);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.out.endsWith("\tGeen connectie!\n")) << r.out.constData();
    EXPECT_TRUE(server.messages().isEmpty());
}

TEST(CliMail, tls_with_a_trusted_authority_and_refused_without_it)
{
    if (!SmtpServer::available())
        GTEST_SKIP() << "python3-aiosmtpd missing";
    Fixture fx({u"anna@example.nl"_qs});
    // This test needs the openssl tool and fails rather than skips when it is absent.
    ASSERT_TRUE(makeCertificate(fx.dir.path()));
    const QString cert = fx.dir.filePath(u"cert.pem"_qs);
    const QString key = fx.dir.filePath(u"key.pem"_qs);
    fx.env.insert(u"LUMIDEX_MAIL_PASSWORD"_qs, u"geheim wachtwoord"_qs);

    struct Case
    {
        const char* name;
        QStringList serverOptions;
        QString security;
    };
    // STARTTLS upgrades a plain connection (security tls), while implicit TLS starts encrypted
    // (security ssl). Each case runs four clients against one server.
    const Case cases[] = {
        {"starttls", {u"--starttls"_qs, cert, key}, u"tls"_qs},
        {"implicit_tls", {u"--smtps"_qs, cert, key}, u"ssl"_qs},
    };
    for (const Case& c : cases) {
        const QString out = fx.dir.filePath(QString::fromLatin1(c.name));
        QDir().mkpath(out);
        // Each case gets its own server and output folder, so messages() counts only that case's
        // deliveries. --login makes the server require this user and password.
        SmtpServer server(out, c.serverOptions +
                                   QStringList{u"--login"_qs, u"jan"_qs, u"geheim wachtwoord"_qs});
        ASSERT_GT(server.port(), 0) << server.error().toStdString();
        const QStringList base{u"--security"_qs, c.security, u"--user"_qs, u"jan"_qs};

        // Not trusted: the system's authorities do not know the test's certificate.
        CliRun r = runCli(fx.args(server.port(), base), false, fx.env);
        EXPECT_EQ(r.exitCode, 1) << c.name;
        EXPECT_TRUE(r.out.endsWith("\tGeen connectie!\n")) << c.name << r.out.constData();
        // The error output names the certificate problem but never repeats the password from the
        // environment.
        EXPECT_TRUE(r.err.contains("certificaat")) << c.name << r.err.constData();
        EXPECT_TRUE(server.messages().isEmpty()) << c.name;
        EXPECT_FALSE(r.err.contains("geheim")) << c.name;

        r = runCli(fx.args(server.port(), base + QStringList{u"--cafile"_qs, cert}), false, fx.env);
        EXPECT_EQ(r.exitCode, 0) << c.name << r.err.constData();
        EXPECT_TRUE(r.out.endsWith("\tOK\n")) << c.name << r.out.constData();
        // messages() counts all deliveries to this server so far, so the later checks expect it to
        // stay at 1.
        ASSERT_EQ(server.messages().size(), 1) << c.name;

        // The certificate names 127.0.0.1, not "localhost": the host name is checked too.
        QStringList byName = fx.args(server.port(), base + QStringList{u"--cafile"_qs, cert});
        // Only the --server value changes and the certificate is still trusted, so the refusal
        // comes from the host-name check.
        byName[byName.indexOf(u"127.0.0.1"_qs)] = u"localhost"_qs;
        r = runCli(byName, false, fx.env);
        EXPECT_TRUE(r.out.endsWith("\tGeen connectie!\n")) << c.name << r.out.constData();
        EXPECT_EQ(server.messages().size(), 1) << c.name;

        // A wrong password is refused by the server.
        QProcessEnvironment wrong = fx.env;
        wrong.insert(u"LUMIDEX_MAIL_PASSWORD"_qs, u"fout"_qs);
        r = runCli(fx.args(server.port(), base + QStringList{u"--cafile"_qs, cert}), false, wrong);
        // The server refuses the login after the connection and TLS succeeded, so the status
        // differs from a connection failure.
        EXPECT_TRUE(r.out.endsWith("\tNIET verzonden!\n")) << c.name << r.out.constData();
        EXPECT_EQ(server.messages().size(), 1) << c.name;
    }
}

TEST(CliMail, no_server_no_connection_and_bad_arguments)
{
    Fixture fx({u"anna@example.nl"_qs, u"bert@example.nl"_qs});
    // A port nothing listens on.
    CliRun r = runCli(fx.args(1, {}), false, fx.env);
    EXPECT_EQ(r.exitCode, 1);
    // A connection failure stops the whole run: one row only, though both records have valid
    // addresses.
    EXPECT_EQ(QString::fromUtf8(r.out).count(u'\n'), 1) << r.out.constData(); // the run stops
    EXPECT_TRUE(r.out.endsWith("\tGeen connectie!\n")) << r.out.constData();

    // Logging in without TLS is warned about.
    QProcessEnvironment withPassword = fx.env;
    withPassword.insert(u"LUMIDEX_MAIL_PASSWORD"_qs, u"geheim"_qs);
    r = runCli(fx.args(1, {u"--user"_qs, u"jan"_qs}), false, withPassword);
    // Still aimed at port 1. The warning about an unencrypted login reaches the error output, but
    // the password text never does.
    EXPECT_TRUE(r.err.contains("onversleuteld")) << r.err.constData();
    EXPECT_FALSE(r.err.contains("geheim"));

    // Without the required options the command prints its usage text and exits 1.
    r = runCli({u"mail"_qs, fx.file, u"--server"_qs, u"x"_qs}, false, fx.env);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.startsWith("Gebruik: lumidex-cli mail"));
    r = runCli(fx.args(25, {u"--security"_qs, u"starttls"_qs}), false, fx.env);
    EXPECT_EQ(r.exitCode, 1);
    r = runCli(fx.args(25, {u"--attach-field"_qs, u"2"_qs}), false, fx.env);
    EXPECT_EQ(r.exitCode, 1);
    // Field 2 is a plain text field, so --attach-field refuses it with its own message.
    EXPECT_TRUE(r.err.startsWith("Geen memo- of afbeeldingsveld")) << r.err.constData();
    // A user without a password anywhere: no terminal to ask on, nothing is sent.
    r = runCli(fx.args(25, {u"--user"_qs, u"jan"_qs}), false, fx.env);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("LUMIDEX_MAIL_PASSWORD"));
}
