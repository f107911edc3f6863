#pragma once

#include "mailhistory.h"
#include "mailmessage.h"
#include "mailplan.h"
#include "smtptransport.h"

#include "core/messagecatalogue.h"

#include <atomic>
#include <functional>
#include <optional>

class AddressFile;
class AttachmentProvider;
class FormulaEngine;

/// Everything one "Verzenden" needs.
struct MailRequest
{
    SmtpAccount account;
    MailDraft draft; // the template: subject and text may hold field codes
    int field = 0;   // the field with the e-mail address
    SendMethod method = SendMethod::Single;
    RecipientChoice choice = RecipientChoice::Current;
    int maxAddresses = 50;
    int pauseMs = 500;
    QString typed;
    /// The counted records in grid order (for Current: the current record).
    QList<int> records;
    /// The record whose values fill the codes when one e-mail goes to many records.
    int currentRecord = 0;
    bool fillFields = true; // "Velden invoegen in e-mail"
    /// Memo or picture fields whose files every record's e-mail takes along (0: none).
    QList<int> attachFields;
    QString historyFile; // empty: no history
};

/// Which control a failed check points at.
enum class MailControl
{
    Host,
    User,
    Password,
    Sender,
    Subject,
    Body,
    Field,
    ReplyTo,
    Typed,
};

struct MailCheck
{
    MessageCode code;
    MailControl control;
};

/// The checks before sending, in their order; the first that fails, or nothing.
std::optional<MailCheck> checkMail(const MailRequest& request);

/// Whether filling in needs the question "De verzend methode is niet "apart verzenden"...":
/// codes present, a combined method and not "Huidig record".
bool fillNeedsQuestion(const MailRequest& request);
/// That question.
MessageRequest fillQuestion();

/// Sends the e-mails of one request, a row per e-mail. Runs on a worker thread in the
/// program: the callbacks are called on that thread, the file is only read.
class MailRun final
{
public:
    MailRun(const AddressFile& file, const FormulaEngine& engine,
            const AttachmentProvider* attachments, MailRequest request);

    /// A row was added (index) or its texts changed.
    std::function<void(int row, const MailHistoryRow& texts)> rowChanged;
    /// A row was dropped (the pending row when the run is stopped).
    std::function<void(int row)> rowRemoved;
    /// Steps done of the total.
    std::function<void(int done, int total)> progress;
    /// After a failed e-mail with more to follow: true to go on ("Doorgaan ?").
    std::function<bool(const QString& detail)> continueAfterError;
    /// The connection failed: the run stops after this report.
    std::function<void(const QString& detail)> connectionFailed;

    /// Stops the run before the next e-mail (and aborts a running transfer).
    void cancel() { m_cancel = true; }
    bool cancelled() const { return m_cancel; }

    /// The e-mails this run will send.
    const std::vector<MailJob>& jobs() const { return m_jobs; }
    /// Message and attachments of one e-mail (fields filled in for its record).
    MailDraft draftFor(const MailJob& job) const;

    /// Sends; returns the rows as they ended.
    QList<MailHistoryRow> run();

    /// Replaces the transport (tests, or a program that set one up itself).
    void setTransport(std::unique_ptr<SmtpTransport> transport);

private:
    void pause();
    void setRow(int row, const MailHistoryRow& r);

    const AddressFile& m_file;
    const FormulaEngine& m_engine;
    const AttachmentProvider* m_attachments;
    MailRequest m_request;
    std::vector<MailJob> m_jobs;
    std::unique_ptr<SmtpTransport> m_transport;
    std::atomic_bool m_cancel{false};
    QList<MailHistoryRow> m_rows;
};
