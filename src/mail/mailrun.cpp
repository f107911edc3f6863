/*
 * Checks a send request, plans its e-mails and sends them one by one. checkMail and
 * fillNeedsQuestion run before a MailRun is made. The constructor plans the jobs at once through
 * planMail, reading each record's address as the display text of the request's field. run then
 * walks the jobs: for each one, draftFor fills the draft for a record, buildMessage makes the
 * bytes, and the transport sends them. Rows are reported through the callbacks and appended to the
 * history file. cancel can stop the run from another thread through the atomic flag, which is also
 * passed to the transport.
 */
#include "mailrun.h"

#include "mailaddress.h"
#include "mailmerge.h"

#include "calc/formulaengine.h"
#include "core/addressfile.h"
#include "core/clock.h"

#include <QDateTime>
#include <QThread>

// The checks run in a fixed order and the first failure is returned, so the control it names is
// the first one the user must correct.
std::optional<MailCheck> checkMail(const MailRequest& r)
{
    const SmtpAccount& a = r.account;
    if (a.host.trimmed().isEmpty())
        return MailCheck{MessageCode::NoSmtpHost, MailControl::Host};
    // Any security setting needs a user name and password, even when authentication is switched
    // off.
    if (a.authenticate || a.security != MailSecurity::None) {
        if (a.user.isEmpty())
            return MailCheck{MessageCode::NoUserName, MailControl::User};
        if (a.password.isEmpty())
            return MailCheck{MessageCode::NoPassword, MailControl::Password};
    }
    if (!isValidMailText(r.draft.from))
        return MailCheck{MessageCode::NoSenderAddress, MailControl::Sender};
    if (r.draft.subject.trimmed().isEmpty())
        return MailCheck{MessageCode::NoSubject, MailControl::Subject};
    // A message is sendable with an empty text when it has attachments, or fields that give them.
    if (r.draft.body.trimmed().isEmpty() && r.draft.attachments.isEmpty() &&
        r.attachFields.isEmpty())
        return MailCheck{MessageCode::NothingToSend, MailControl::Body};
    if (r.field <= 0 && r.choice != RecipientChoice::Typed)
        return MailCheck{MessageCode::NoRecipientField, MailControl::Field};
    // A reply-to address is optional, but when one is typed it must be valid.
    if (!r.draft.replyTo.trimmed().isEmpty() && !isValidMailText(r.draft.replyTo))
        return MailCheck{MessageCode::NoReplyToAddress, MailControl::ReplyTo};
    if (r.choice == RecipientChoice::Typed && !isValidMailText(r.typed))
        return MailCheck{MessageCode::NoRecipientAddress, MailControl::Typed};
    return std::nullopt;
}

bool fillNeedsQuestion(const MailRequest& r)
{
    // The question is only needed when one filled draft serves many records: a combined method
    // with a choice other than the current record or a typed address, and codes in the subject or
    // body.
    return r.fillFields && r.method != SendMethod::Single && r.choice != RecipientChoice::Current &&
           r.choice != RecipientChoice::Typed &&
           (hasMailFieldCodes(r.draft.subject) || hasMailFieldCodes(r.draft.body));
}

MessageRequest fillQuestion()
{
    return makeMessageRequest(
        QStringLiteral("Velden automatisch invoegen in E-mail"),
        QStringLiteral("De verzend methode is niet \"apart verzenden\".\rDe gegevens van het "
                       "huidige record gebruiken om de\rvelden in te voegen in de E-mail ?"),
        messageoption::kYesNo | messageoption::kQuestion, -1, 0, MessageResult::No);
}

MailRun::MailRun(const AddressFile& file, const FormulaEngine& engine,
                 const AttachmentProvider* attachments, MailRequest request)
    : m_file(file), m_engine(engine), m_attachments(attachments), m_request(std::move(request))
{
    MailPlanInput in;
    in.method = m_request.method;
    in.choice = m_request.choice;
    in.maxAddresses = m_request.maxAddresses;
    in.typed = m_request.typed;
    in.replyTo = m_request.draft.replyTo;
    in.from = m_request.draft.from;
    in.records = m_request.records;
    // The lambdas capture this but are only called during planMail, inside this constructor.
    in.addressText = [this](int record) {
        return m_engine.displayText(m_file.records.RecordAt(record), m_request.field);
    };
    in.recordId = [this](int record) { return m_file.records.RecordAt(record).RecID(); };
    m_jobs = planMail(in);
    m_transport = std::make_unique<SmtpTransport>(m_request.account);
}

void MailRun::setTransport(std::unique_ptr<SmtpTransport> transport)
{
    m_transport = std::move(transport);
}

MailDraft MailRun::draftFor(const MailJob& job) const
{
    MailDraft d = m_request.draft;
    // Only the single method with a one-record job fills in that record's values. Batches and
    // typed jobs use the current record, then the job's first record, then record 0.
    const bool one = job.records.size() == 1 && m_request.method == SendMethod::Single;
    int record = one ? job.records.first() : m_request.currentRecord;
    if (!m_file.records.isRecord(record))
        record = job.records.isEmpty() ? 0 : job.records.first();
    // When no record is valid, the template is returned unfilled and without field attachments.
    if (!m_file.records.isRecord(record))
        return d;
    if (m_request.fillFields) {
        const FilledMail filled = fillMail(m_engine, record, d.subject, d.body, m_attachments);
        d.subject = filled.subject;
        d.body = filled.body;
        d.attachments += filled.attachments;
    }
    // The attached fields are read from the same record that filled the codes.
    if (m_attachments)
        for (int field : m_request.attachFields)
            if (auto a = sideFileAttachment(m_file, record, field, *m_attachments))
                d.attachments.append(*a);
    return d;
}

void MailRun::pause()
{
    // Waits in short steps so that "Afbreken" is seen at once.
    for (int waited = 0; waited < m_request.pauseMs && !m_cancel; waited += 20)
        QThread::msleep(20);
}

void MailRun::setRow(int row, const MailHistoryRow& r)
{
    // The row must already exist in m_rows; run appends it before calling this.
    m_rows[row] = r;
    if (rowChanged)
        rowChanged(row, r);
}

QList<MailHistoryRow> MailRun::run()
{
    const int total = int(m_jobs.size());
    bool first = true;
    for (int i = 0; i < total && !m_cancel; ++i) {
        const MailJob& job = m_jobs[size_t(i)];
        const MailDraft draft = draftFor(job);
        MailHistoryRow row{headerSafe(job.recipientText), headerSafe(draft.subject), QString(),
                           QString()};
        m_rows.append(row);
        const int index = int(m_rows.size()) - 1;
        if (!job.addressOk) {
            row.when = mailhistory::stamp(m_file.clock().now());
            row.result = QStringLiteral("Fout e-mail adres!");
        } else {
            // The pause only falls between e-mails that are actually sent, so rows with invalid
            // addresses neither wait nor count as the first e-mail.
            if (!first)
                pause();
            first = false;
            // A cancel during the pause drops the pending row without writing history.
            if (m_cancel) {
                m_rows.removeLast();
                if (rowRemoved)
                    rowRemoved(index);
                break;
            }
            row.when = mailhistory::stamp(m_file.clock().now());
            row.result = QStringLiteral("Versturen…");
            setRow(index, row);
            const BuiltMessage built = buildMessage(draft, job.to);
            SmtpResult sent;
            // A message that cannot be built is recorded as refused, with the build error as its
            // detail.
            if (!built.ok())
                sent = {SmtpResult::Refused, built.error};
            else
                sent = m_transport->send(draft.from, job.to + job.bcc, built.bytes, &m_cancel);
            if (sent.status == SmtpResult::Cancelled) {
                m_rows.removeLast();
                if (rowRemoved)
                    rowRemoved(index);
                break;
            }
            // A connection failure is logged and reported, and it ends the run whatever is left.
            if (sent.stopsRun()) {
                row.result = QStringLiteral("Geen connectie!");
                setRow(index, row);
                if (!m_request.historyFile.isEmpty())
                    mailhistory::append(m_request.historyFile, row);
                if (connectionFailed)
                    connectionFailed(sent.detail);
                if (progress)
                    progress(i + 1, total);
                break;
            }
            row.result = sent.sent() ? QStringLiteral("OK") : QStringLiteral("NIET verzonden!");
            if (!sent.sent()) {
                setRow(index, row);
                if (!m_request.historyFile.isEmpty())
                    mailhistory::append(m_request.historyFile, row);
                if (progress)
                    progress(i + 1, total);
                // After a failure with more jobs to follow, the run stops unless a
                // continueAfterError callback agrees to go on. A failure on the last job simply
                // ends the loop.
                if (i + 1 < total && !(continueAfterError && continueAfterError(sent.detail)))
                    break;
                continue;
            }
        }
        setRow(index, row);
        if (!m_request.historyFile.isEmpty())
            mailhistory::append(m_request.historyFile, row);
        if (progress)
            progress(i + 1, total);
    }
    return m_rows;
}
