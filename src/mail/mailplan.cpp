/*
 * Turns a send request into the list of e-mails to send. Typed addresses, the current record and
 * the single method go through singleJobs, which makes one job per record or a single job for the
 * typed address. The combined methods over selected or all records fill batches of distinct
 * addresses up to a clamped limit. A record without a valid address gets its own row, which is
 * emitted after the batch that was open when it was met.
 */
#include "mailplan.h"

#include "mailaddress.h"

namespace {

QString invalidRow(const QString& text, qint32 id)
{
    // The record ID marker lets a history row of an invalid address be traced back to its record.
    return text + QStringLiteral("«ID=%1»").arg(id);
}

std::vector<MailJob> singleJobs(const MailPlanInput& in)
{
    std::vector<MailJob> jobs;
    if (in.choice == RecipientChoice::Typed) {
        MailJob job;
        job.recipientText = in.typed.trimmed();
        job.addressOk = isValidMailText(job.recipientText);
        if (job.addressOk)
            job.to = addressesIn(job.recipientText);
        jobs.push_back(job);
        return jobs;
    }
    // Every record gets a job, invalid ones included; those have no recipients and only produce a
    // row.
    for (int record : in.records) {
        MailJob job;
        job.records = {record};
        const QString text = in.addressText(record).trimmed();
        // The whole text must be one address: a list is for the combined methods.
        job.addressOk = isValidMailText(text);
        job.recipientText = job.addressOk ? text : invalidRow(text, in.recordId(record));
        if (job.addressOk)
            job.to = addressesIn(text);
        jobs.push_back(job);
    }
    return jobs;
}

} // namespace

std::vector<MailJob> planMail(const MailPlanInput& in)
{
    const bool combined =
        in.method != SendMethod::Single &&
        (in.choice == RecipientChoice::Selected || in.choice == RecipientChoice::All);
    if (!combined)
        return singleJobs(in);

    // The limit is clamped, so 0 becomes 1 and 1000 becomes 500.
    const int max = qBound(1, in.maxAddresses, 500);
    const bool bcc = in.method == SendMethod::Bcc;
    QStringList fixedTo;
    // With BCC, the reply-to address goes into every batch's "To" unless it equals the sender,
    // ignoring case. It does not count against the limit, which only applies to the blind copies.
    if (bcc && isValidMailText(in.replyTo)) {
        const QString reply = addressesIn(in.replyTo).value(0);
        const QString sender = addressesIn(in.from).value(0);
        if (!reply.isEmpty() && reply.compare(sender, Qt::CaseInsensitive) != 0)
            fixedTo = {reply};
    }

    std::vector<MailJob> jobs;
    std::vector<MailJob> invalid; // rows of records met while the open batch fills
    MailJob current;
    current.to = fixedTo;
    auto addresses = [&](MailJob& j) -> QStringList& { return bcc ? j.bcc : j.to; };
    auto flush = [&] {
        // A batch with no counted addresses is not sent, even when it has a fixed "To".
        if (!addresses(current).isEmpty()) {
            current.recipientText = addresses(current).join(u';');
            jobs.push_back(current);
        }
        jobs.insert(jobs.end(), invalid.begin(), invalid.end());
        invalid.clear();
        current = MailJob();
        current.to = fixedTo;
    };
    for (int record : in.records) {
        const QString text = in.addressText(record).trimmed();
        const QStringList found = addressesIn(text);
        // Records whose field is empty are skipped without a row.
        if (found.isEmpty()) {
            if (!text.isEmpty()) {
                MailJob bad;
                bad.records = {record};
                bad.addressOk = false;
                bad.recipientText = invalidRow(text, in.recordId(record));
                invalid.push_back(bad);
            }
            continue;
        }
        for (const QString& a : found) {
            QStringList& list = addresses(current);
            // Duplicates are only checked against the open batch, so an address can come back in a
            // later one.
            if (containsAddress(list, a))
                continue;
            // The batch is flushed before the address that would exceed the limit. With a limit of
            // 2 and a record with three addresses, the first batch takes two of them, the second
            // takes the third, and both batches list the record.
            if (list.size() >= max)
                flush();
            addresses(current).append(a);
            if (current.records.isEmpty() || current.records.last() != record)
                current.records.append(record);
        }
    }
    flush();
    return jobs;
}
