/*
 * Runs a mail merge from the command line. It builds a MailRequest from the options and the opened
 * file: account, address field, optional attachment field, message text, send method and
 * recipients. It validates the request with checkMail before anything is sent. A MailRun then
 * sends the messages with a formula engine and the side-file attachments of a record editor. Each
 * history row is printed tab-separated, and the exit code is 0 only when every row reports "OK".
 */
#include "calcargs.h"

#include "calc/formulaengine.h"
#include "edit/recordedit.h"
#include "edit/undolist.h"
#include "mail/mailmerge.h"
#include "mail/mailrun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

const char* const kUsage =
    "Gebruik: lumidex-cli mail BESTAND --server HOST --port N [--security none|ssl|tls] "
    "[--cafile PEM] [--user U] --from ADRES --field N --subject TEKST --body-file PAD "
    "[--method single|to|bcc] [--max N] [--ids ID,...] [--attach-field N]";

// The history file in the data folder of the user's installation.
QString historyFile()
{
    const QString folder =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + u"/lumidex"_qs;
    // The folder is created first so the history file can be written on a first run.
    QDir().mkpath(folder);
    return mailhistory::fileName(folder);
}

} // namespace

int runMail(const QStringList& args)
{
    const QStringList valued{u"--server"_qs,      u"--port"_qs,   u"--security"_qs, u"--cafile"_qs,
                             u"--user"_qs,        u"--from"_qs,   u"--field"_qs,    u"--subject"_qs,
                             u"--body-file"_qs,   u"--method"_qs, u"--max"_qs,      u"--ids"_qs,
                             u"--attach-field"_qs};
    const CalcArgs a(args, valued, {});
    // The required options are checked before a.ok, so any one of them missing gives the usage
    // text.
    for (const char* required :
         {"--server", "--port", "--from", "--field", "--subject", "--body-file"})
        if (!a.has(QString::fromLatin1(required)))
            return reportError(QString::fromLatin1(kUsage));
    if (!a.ok || a.positional.size() != 1)
        return reportError(QString::fromLatin1(kUsage));
    std::unique_ptr<AddressFile> file = openOrReport(a.positional[0]);
    if (!file)
        return 1;

    MailRequest r;
    r.account.host = a.value(u"--server"_qs);
    bool ok = false;
    r.account.port = a.value(u"--port"_qs).toInt(&ok);
    // Ports outside 1..65535, or non-numeric ports, are refused.
    if (!ok || r.account.port <= 0 || r.account.port > 65535)
        return reportError(u"Ongeldige poort: "_qs + a.value(u"--port"_qs));
    const QString security = a.value(u"--security"_qs);
    // Without --security the connection has no encryption.
    if (security.isEmpty() || security == u"none")
        r.account.security = MailSecurity::None;
    else if (security == u"ssl")
        r.account.security = MailSecurity::Ssl;
    else if (security == u"tls")
        r.account.security = MailSecurity::Tls;
    else
        return reportError(u"Ongeldige beveiliging (none, ssl of tls): "_qs + security);
    r.account.caFile = a.value(u"--cafile"_qs);
    if (!r.account.caFile.isEmpty() && !QFileInfo(r.account.caFile).isFile())
        return reportError(u"Bestand niet gevonden: "_qs + r.account.caFile);
    r.account.user = a.value(u"--user"_qs);
    // Authentication is used only when --user is given. The password is then taken from
    // LUMIDEX_MAIL_PASSWORD or asked with a prompt that names the user.
    r.account.authenticate = !r.account.user.isEmpty();
    if (r.account.authenticate) {
        const auto password =
            readPassword("LUMIDEX_MAIL_PASSWORD", u"Wachtwoord voor %1: "_qs.arg(r.account.user));
        if (!password)
            return reportError(u"Geef het wachtwoord in LUMIDEX_MAIL_PASSWORD"_qs);
        r.account.password = *password;
    }
    // This is only a warning; sending continues.
    if (r.account.passwordInClear())
        std::fprintf(stderr, "Waarschuwing: het wachtwoord gaat onversleuteld over het netwerk "
                             "(geen TLS of SSL gekozen).\n");

    r.field = fieldNumber(a.value(u"--field"_qs), *file);
    // 0 means the field could not be used; no further message is printed here.
    if (r.field == 0)
        return 1;
    if (a.has(u"--attach-field"_qs)) {
        const int f = fieldNumber(a.value(u"--attach-field"_qs), *file);
        if (f == 0)
            return 1;
        // Only field types 10 and 11 are accepted; any other type is refused as not a memo or
        // picture field.
        if (const int type = file->fields.at(f).type(); type != 10 && type != 11)
            return reportError(u"Geen memo- of afbeeldingsveld: "_qs +
                               a.value(u"--attach-field"_qs));
        r.attachFields = {f};
    }
    r.draft.from = a.value(u"--from"_qs);
    r.draft.subject = a.value(u"--subject"_qs);
    QFile body(a.value(u"--body-file"_qs));
    if (!body.open(QIODevice::ReadOnly))
        return reportError(u"Bestand niet te lezen: "_qs + body.fileName());
    // The body file is read as UTF-8.
    r.draft.body = QString::fromUtf8(body.readAll());

    const QString method = a.value(u"--method"_qs);
    if (method.isEmpty() || method == u"single")
        r.method = SendMethod::Single;
    else if (method == u"to")
        r.method = SendMethod::To;
    else if (method == u"bcc")
        r.method = SendMethod::Bcc;
    else
        return reportError(u"Ongeldige methode (single, to of bcc): "_qs + method);
    if (a.has(u"--max"_qs)) {
        r.maxAddresses = a.value(u"--max"_qs).toInt(&ok);
        if (!ok || r.maxAddresses < 1 || r.maxAddresses > 500)
            return reportError(u"Ongeldig maximum (1..500): "_qs + a.value(u"--max"_qs));
    }
    // No pause is made between messages.
    r.pauseMs = 0;
    if (a.has(u"--ids"_qs)) {
        r.choice = RecipientChoice::Selected;
        for (const QString& id : a.value(u"--ids"_qs).split(u',', Qt::SkipEmptyParts)) {
            // Empty items are skipped, so "5,,7" gives two records. A non-numeric ID or one that
            // IndexOfRecordID places below 1 refuses the command.
            const int index = file->records.IndexOfRecordID(id.toInt(&ok));
            if (!ok || index < 1)
                return reportError(u"Record niet gevonden: "_qs + id);
            r.records.append(index);
        }
    } else {
        r.choice = RecipientChoice::All;
        // Without --ids every record from index 1 up to count()-1 is a recipient; index 0 is not
        // used.
        for (int i = 1; i < file->records.count(); ++i)
            r.records.append(i);
    }
    // value(0) gives 0 when the list is empty.
    r.currentRecord = r.records.value(0);
    r.historyFile = historyFile();

    // A problem found by checkMail is reported as the text composeMessage gives for its code, and
    // nothing is sent.
    if (const auto check = checkMail(r))
        return reportError(composeMessage(int(check->code), QString(), false).text);

    const FormulaEngine engine(*file);
    UndoList undo;
    RecordEditor editor(*file, undo, nullptr);
    editor.setFileFolder(QFileInfo(a.positional[0]).absolutePath());
    const SideFileAttachments attachments(editor);
    MailRun run(*file, engine, &attachments, r);
    // Connection failures are reported. After any other error the run continues with the next
    // message, because the callback returns true.
    run.connectionFailed = [](const QString& detail) { reportError(detail); };
    run.continueAfterError = [](const QString& detail) {
        reportError(detail);
        return true;
    };
    bool allSent = true;
    for (const MailHistoryRow& row : run.run()) {
        printOut(row.recipients + u'\t' + row.subject + u'\t' + row.when + u'\t' + row.result +
                 u'\n');
        allSent = allSent && row.result == u"OK";
    }
    // When no mail job was made, because no recipient had an address, this is an error even though
    // nothing failed.
    if (int(run.jobs().size()) == 0)
        return reportError(composeMessage(int(MessageCode::NoRecipientAddress), {}, false).text);
    return allSent ? 0 : 1;
}
