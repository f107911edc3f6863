#pragma once

#include "mailsettings.h"

#include <QList>
#include <QStringList>
#include <functional>
#include <vector>

/// One e-mail of a run: its records, recipients and the text its history row shows.
struct MailJob
{
    QList<int> records;    // list indexes of the records it was made from (empty: typed)
    QStringList to;        // "Aan"
    QStringList bcc;       // blind copies: envelope only
    QString recipientText; // what the history row shows under "Naar"
    bool addressOk = true; // false: "Fout e-mail adres!", nothing is sent
};

struct MailPlanInput
{
    SendMethod method = SendMethod::Single;
    RecipientChoice choice = RecipientChoice::Current;
    int maxAddresses = 50;
    QString typed;   // the typed address for RecipientChoice::Typed
    QString replyTo; // with the BCC method the single "Aan" when valid and not the sender
    QString from;
    /// The counted records in grid order (the current one for Current).
    QList<int> records;
    /// The text of the e-mail field of a record.
    std::function<QString(int record)> addressText;
    /// The record ID of a record, for the rows of invalid addresses.
    std::function<qint32(int record)> recordId;
};

/// Splits a run into e-mails: one per record (or the typed address), or with the combined
/// methods over the selected or all records batches of at most `maxAddresses` distinct
/// addresses, a record's addresses continuing in the next batch when one fills up. Records
/// whose non-empty field holds no valid address get a row of their own.
std::vector<MailJob> planMail(const MailPlanInput& input);
