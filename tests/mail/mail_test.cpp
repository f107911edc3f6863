/*
 * Tests the mail pieces under the command line, with no network involved. It covers address
 * splitting and checking, and planMail turning records into jobs per send method and batch limit.
 * It also covers checkMail's ordered validation, fillMail's code filling with side-file
 * attachments, the four-line history file, message building with .eml round trips, and port and
 * settings rules. Each test builds its inputs in memory or in a temporary folder and compares the
 * results.
 */
#include "recordtestfile.h"

#include "calc/formulaengine.h"
#include "edit/recordedit.h"
#include "edit/undolist.h"
#include "mail/mailaddress.h"
#include "mail/mailhistory.h"
#include "mail/mailmerge.h"
#include "mail/mailmessage.h"
#include "mail/mailplan.h"
#include "mail/mailrun.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Plans a run over records 1..n whose addresses come from `addresses`.
std::vector<MailJob> plan(SendMethod method, RecipientChoice choice, const QStringList& addresses,
                          int max = 50, const QString& replyTo = {})
{
    // Record numbers start at 1, so the lambdas read addresses[r - 1]. Record ids are 100 + r,
    // which is why record 1 appears as «ID=101». The lambdas capture addresses by reference, which
    // holds because planMail returns before the list goes away.
    MailPlanInput in;
    in.method = method;
    in.choice = choice;
    in.maxAddresses = max;
    in.replyTo = replyTo;
    in.from = u"afzender@example.nl"_qs;
    for (int i = 1; i <= addresses.size(); ++i)
        in.records.append(i);
    in.addressText = [&](int r) { return addresses[r - 1]; };
    in.recordId = [](int r) { return qint32(100 + r); };
    return planMail(in);
}

} // namespace

TEST(MailAddress, split_check_and_header_safety)
{
    // The comma inside the display name is dropped, and the spaces around the whole text are
    // trimmed.
    const MailAddress a = splitNameAddress(u" Jan, de Vries <jan@example.nl> "_qs);
    EXPECT_EQ(a.name, u"Jan de Vries"_qs);
    EXPECT_EQ(a.address, u"jan@example.nl"_qs);
    EXPECT_EQ(addressesIn(u"a@x.nl; b@y.nl, geen, c@z.nl:A@X.NL"_qs),
              (QStringList{u"a@x.nl"_qs, u"b@y.nl"_qs, u"c@z.nl"_qs}));
    EXPECT_TRUE(isValidMailText(u"Jan <jan@example.nl>"_qs));
    // Exactly one address, with or without a display name, is valid. A list fails, and so does a
    // domain without a dot, as jan@example shows.
    EXPECT_FALSE(isValidMailText(u"a@x.nl;b@y.nl"_qs));
    EXPECT_FALSE(isValidMailText(u"jan@example"_qs));
    // CR LF becomes one space and the NUL character is removed, so a value cannot start a header
    // line of its own.
    EXPECT_EQ(headerSafe(QStringLiteral("Hoi\r\nBcc: x@evil.nl") + QChar(0) + u"!"_qs),
              u"Hoi Bcc: x@evil.nl!"_qs);
}

TEST(MailPlan, bcc_batches_of_the_maximum_with_the_reply_to_as_to)
{
    QStringList addresses;
    for (int i = 0; i < 120; ++i)
        addresses.append(QStringLiteral("lid%1@example.nl").arg(i));
    const auto jobs =
        plan(SendMethod::Bcc, RecipientChoice::Selected, addresses, 50, u"antwoord@example.nl"_qs);
    // 120 addresses at 50 per job give jobs of 50, 50 and 20, in record order. The reply-to
    // address fills To in every job.
    ASSERT_EQ(jobs.size(), 3u);
    EXPECT_EQ(jobs[0].bcc.size(), 50);
    EXPECT_EQ(jobs[1].bcc.size(), 50);
    EXPECT_EQ(jobs[2].bcc.size(), 20);
    for (const MailJob& j : jobs)
        EXPECT_EQ(j.to, QStringList{u"antwoord@example.nl"_qs});
    EXPECT_EQ(jobs[2].bcc.last(), u"lid119@example.nl"_qs);
}

TEST(MailPlan, methods_over_a_record_with_two_addresses)
{
    const QStringList addresses{u"a@x.nl;b@x.nl"_qs, u"c@x.nl"_qs, u""_qs, u"kapot"_qs,
                                u"d@x.nl"_qs};
    // One e-mail per record: a list is not one address.
    auto jobs = plan(SendMethod::Single, RecipientChoice::All, addresses);
    ASSERT_EQ(jobs.size(), 5u);
    // Record 1's two-address text is not one valid address. Its job is flagged and shows the text
    // with record id 101 appended.
    EXPECT_FALSE(jobs[0].addressOk);
    EXPECT_EQ(jobs[0].recipientText, u"a@x.nl;b@x.nl«ID=101»"_qs);
    EXPECT_TRUE(jobs[1].addressOk);
    EXPECT_EQ(jobs[1].to, QStringList{u"c@x.nl"_qs});

    // Together in "Aan", at most 2 per e-mail: a record's second address goes on in the
    // next batch; the empty field is skipped, the broken one gets its own row.
    jobs = plan(SendMethod::To, RecipientChoice::All, addresses, 2);
    ASSERT_EQ(jobs.size(), 3u);
    // Record 1 fills the first job. Records 2 and 5 share the second, since record 3 is empty.
    // Broken record 4 comes last, in its own job.
    EXPECT_EQ(jobs[0].to, (QStringList{u"a@x.nl"_qs, u"b@x.nl"_qs}));
    EXPECT_EQ(jobs[1].to, (QStringList{u"c@x.nl"_qs, u"d@x.nl"_qs}));
    EXPECT_FALSE(jobs[2].addressOk);
    EXPECT_EQ(jobs[2].recipientText, u"kapot«ID=104»"_qs);
}

TEST(MailRun, checks_run_in_their_order)
{
    MailRequest ok;
    ok.account.host = u"smtp.example.nl"_qs;
    ok.account.security = MailSecurity::Tls;
    ok.account.user = u"jan"_qs;
    ok.account.password = u"geheim"_qs;
    ok.draft.from = u"jan@example.nl"_qs;
    ok.draft.subject = u"Onderwerp"_qs;
    ok.draft.body = u"Tekst"_qs;
    ok.field = 1;
    // ok passes every check. Each case below breaks two things, and the expected code belongs to
    // whichever check comes first.
    EXPECT_FALSE(checkMail(ok).has_value());

    struct Case
    {
        const char* name;
        std::function<void(MailRequest&)> change;
        MessageCode code;
    };
    // Together the cases fix the order of the checks: host, user, password, sender, subject, body
    // text, recipient field, reply-to, typed recipient. A body of only spaces counts as empty.
    const Case cases[] = {
        {"no_host",
         [](MailRequest& r) {
             r.account.host.clear();
             r.draft.from.clear();
         },
         MessageCode::NoSmtpHost},
        {"no_user_with_tls", [](MailRequest& r) { r.account.user.clear(); },
         MessageCode::NoUserName},
        {"no_password",
         [](MailRequest& r) {
             r.account.password.clear();
             r.draft.subject.clear();
         },
         MessageCode::NoPassword},
        {"bad_sender",
         [](MailRequest& r) {
             r.draft.from = u"jan"_qs;
             r.draft.subject.clear();
         },
         MessageCode::NoSenderAddress},
        {"no_subject",
         [](MailRequest& r) {
             r.draft.subject.clear();
             r.draft.body.clear();
         },
         MessageCode::NoSubject},
        {"nothing_to_send",
         [](MailRequest& r) {
             r.draft.body = u"  "_qs;
             r.field = 0;
         },
         MessageCode::NothingToSend},
        {"no_field",
         [](MailRequest& r) {
             r.field = 0;
             r.draft.replyTo = u"x"_qs;
         },
         MessageCode::NoRecipientField},
        {"bad_reply_to", [](MailRequest& r) { r.draft.replyTo = u"x"_qs; },
         MessageCode::NoReplyToAddress},
        {"bad_typed",
         [](MailRequest& r) {
             r.field = 0;
             r.choice = RecipientChoice::Typed;
             // With RecipientChoice::Typed the field may be 0, but the typed text must be a single
             // address.
             r.typed = u"a@x.nl;b@x.nl"_qs;
         },
         MessageCode::NoRecipientAddress},
    };
    for (const Case& c : cases) {
        MailRequest r = ok;
        c.change(r);
        const auto check = checkMail(r);
        ASSERT_TRUE(check.has_value()) << c.name;
        EXPECT_EQ(check->code, c.code) << c.name;
    }
    // One e-mail for many records asks whose values fill the codes.
    MailRequest many = ok;
    many.method = SendMethod::Bcc;
    many.choice = RecipientChoice::Selected;
    // A draft without codes needs no question. Once the subject holds a code and the choice spans
    // many records, a question is needed; Current needs none.
    EXPECT_FALSE(fillNeedsQuestion(many));
    many.draft.subject = u"Voor {V2 Naam}"_qs;
    EXPECT_TRUE(fillNeedsQuestion(many));
    many.choice = RecipientChoice::Current;
    EXPECT_FALSE(fillNeedsQuestion(many));

    // Without TLS and without authentication no user name is needed.
    MailRequest plain = ok;
    plain.account.security = MailSecurity::None;
    plain.account.user.clear();
    plain.account.password.clear();
    EXPECT_FALSE(checkMail(plain).has_value());
}

TEST(MailMerge, codes_filled_per_record_in_one_pass_with_memo_files_attached)
{
    QTemporaryDir dir;
    auto file = makeTestFile({0, 0, 10}, 2);
    file->header.setFileId(0x1234ABCD);
    file->setFieldName(2, u"Naam"_qs);
    file->setFieldName(3, u"Notitie/kort"_qs);
    file->records.RecordAt(1).SetVeldStr(2, u"Anna {V2 Naam}"_qs);
    file->records.RecordAt(2).SetVeldStr(2, u"Bert"_qs);
    file->records.RecordAt(1).SetVeldValue(3, FieldValue::integer(1));
    UndoList undo;
    RecordEditor editor(*file, undo, nullptr);
    editor.setFileFolder(dir.path());
    const SideFileAttachments sideFiles(editor);
    const QString memo = sideFiles.sideFile(1, 3);
    // The side file's name is the file id in hex followed by the record id as eight upper-case,
    // zero-padded hex digits, and it ends in .lxm. For example, 0x1234ABCD with record id 5 gives
    // a name starting 1234ABCD00000005.
    const QString id =
        QStringLiteral("%1").arg(file->records.RecordAt(1).RecID(), 8, 16, QChar(u'0')).toUpper();
    ASSERT_TRUE(QFileInfo(memo).fileName().startsWith(u"1234ABCD"_qs + id)) << memo.toStdString();
    ASSERT_TRUE(memo.endsWith(u".lxm"_qs));
    QFile f(memo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("notitie");
    f.close();

    const FormulaEngine engine(*file);
    const QString subject = u"Voor {V2 Naam} [1+1]"_qs;
    // [1+1] is worked out to 2. {V3 memo} leaves no text but attaches record 1's memo. {V99} names
    // no field, and the unclosed {V2 is not a code, so both stay as written.
    const QString body = u"Beste {V2 Naam},{V3 memo} {V99} {V2 zonder sluiting"_qs;
    FilledMail a = fillMail(engine, 1, subject, body, &sideFiles);
    // The inserted value holds a code of its own: it stays as it is.
    EXPECT_EQ(a.subject, u"Voor Anna {V2 Naam} 2"_qs);
    EXPECT_EQ(a.body, u"Beste Anna {V2 Naam}, {V99} {V2 zonder sluiting"_qs);
    ASSERT_EQ(a.attachments.size(), 1);
    // The attachment name is the field name with '/' replaced by '_', plus .txt.
    EXPECT_EQ(a.attachments[0].name, u"Notitie_kort.txt"_qs);
    FilledMail b = fillMail(engine, 2, subject, body, &sideFiles);
    EXPECT_EQ(b.subject, u"Voor Bert 2"_qs);
    EXPECT_TRUE(b.attachments.isEmpty()); // record 2 has no memo
}

TEST(MailHistory, four_lines_per_entry_read_back_and_sorted)
{
    QTemporaryDir dir;
    const QString path = mailhistory::fileName(dir.path());
    // Each append writes four lines. A line break in the subject comes back as one space.
    ASSERT_TRUE(mailhistory::append(
        path, {u"b@x.nl"_qs, u"Twee\r\nregels"_qs, u"02/01/2026  10:00"_qs, u"OK"_qs}));
    ASSERT_TRUE(mailhistory::append(
        path, {u"a@x.nl"_qs, u"een"_qs, u"31/12/2025  09:00"_qs, u"NIET verzonden!"_qs}));
    auto rows = mailhistory::read(path);
    ASSERT_TRUE(rows.has_value());
    ASSERT_EQ(rows->size(), 2);
    EXPECT_EQ((*rows)[0].subject, u"Twee regels"_qs);
    // Column 2 is the time column, and sort compares it as a date, not as text.
    mailhistory::sort(*rows, 2, false);
    EXPECT_EQ((*rows)[0].recipients, u"a@x.nl"_qs); // 2025 before 2026, not by day text
    mailhistory::sort(*rows, 1, true);
    EXPECT_EQ((*rows)[0].subject, u"Twee regels"_qs);

    // One stray line leaves an entry incomplete. read() then fails as a whole and does not return
    // the complete entries.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write("half\n");
    f.close();
    EXPECT_FALSE(mailhistory::read(path).has_value());
}

TEST(MailMessage, built_saved_and_read_back)
{
    QTemporaryDir dir;
    const QString attachment = dir.filePath(u"foto.jpg"_qs);
    QFile f(attachment);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(3000, 'x'));
    f.close();
    MailDraft d;
    d.from = u"Jan Jansen <jan@example.nl>"_qs;
    d.replyTo = u"antwoord@example.nl"_qs;
    // The subject holds non-ASCII text and an extra line. The built bytes must encode it and
    // contain no Bcc header line.
    d.subject = u"Uitnodiging ëën\r\nBcc: stiekem@example.nl"_qs;
    d.body = u"Hallo\nwereld"_qs;
    d.readReceipt = true;
    d.priority = MailPriority::High;
    d.attachments = {{attachment, u"Foto van €.jpg"_qs}};
    const BuiltMessage m = buildMessage(d, {u"ontvanger@example.nl"_qs});
    ASSERT_TRUE(m.ok()) << m.error.toStdString();
    EXPECT_TRUE(m.bytes.contains("Subject: Uitnodiging =?UTF-8?"));
    EXPECT_FALSE(m.bytes.contains("\r\nBcc:"));
    // With readReceipt set, the receipt request names the reply-to address, not the sender.
    EXPECT_TRUE(m.bytes.contains("Disposition-Notification-To: antwoord@example.nl"));
    EXPECT_TRUE(m.bytes.contains("X-Priority: 1"));
    // An attachment makes the message multipart/mixed.
    EXPECT_TRUE(m.bytes.contains("multipart/mixed"));

    const QString eml = dir.filePath(u"bericht.eml"_qs);
    QString error;
    ASSERT_TRUE(saveMessageFile(eml, d, {u"ontvanger@example.nl"_qs}, &error));
    // Reading back gives the subject with its line break as a space, the bare From address, and
    // the attachment's display name instead of its file path.
    const auto back = loadMessageFile(eml);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->subject, u"Uitnodiging ëën Bcc: stiekem@example.nl"_qs);
    EXPECT_EQ(back->body, u"Hallo\nwereld"_qs);
    EXPECT_EQ(back->from, u"jan@example.nl"_qs);
    EXPECT_EQ(back->to, QStringList{u"ontvanger@example.nl"_qs});
    EXPECT_EQ(back->attachmentNames, QStringList{u"Foto van €.jpg"_qs});
    // A missing file gives no value rather than an empty message.
    EXPECT_FALSE(loadMessageFile(dir.filePath(u"geen.eml"_qs)).has_value());
}

TEST(MailSettings, port_rules_and_block_round_trip)
{
    // A standard port is replaced by the one matching the security: 25 becomes 587 for Tls, and
    // empty becomes 465 for Ssl. A non-standard port such as 2525 is kept.
    EXPECT_EQ(mailports::portForSecurity(MailSecurity::Tls, u"25"_qs), u"587"_qs);
    EXPECT_EQ(mailports::portForSecurity(MailSecurity::Ssl, u""_qs), u"465"_qs);
    EXPECT_EQ(mailports::portForSecurity(MailSecurity::Tls, u"2525"_qs), u"2525"_qs);
    EXPECT_EQ(mailports::securityForPort(u"465"_qs, MailSecurity::None), MailSecurity::Ssl);
    QString port = u"587"_qs;
    MailSecurity security = MailSecurity::Tls;
    // standard() resets both to port 25 with no security.
    mailports::standard(port, security);
    EXPECT_EQ(port, u"25"_qs);
    EXPECT_EQ(security, MailSecurity::None);

    MailFileSettings s;
    s.pauseMs = 1500;
    s.field = 4;
    s.method = SendMethod::Bcc;
    s.maxAddresses = 120;
    // block() and read() carry the settings through a fixed-size block. A default-constructed
    // block reads back maxAddresses as 50.
    const MailFileSettings back = MailFileSettings::read(s.block());
    EXPECT_EQ(back.pauseMs, 1500);
    EXPECT_EQ(back.method, SendMethod::Bcc);
    EXPECT_EQ(back.maxAddresses, 120);
    EXPECT_EQ(MailFileSettings::read(FixedBlock<36>()).maxAddresses, 50);
}
