#pragma once

#include "mailsettings.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

/// A file that travels with a message, under the name the receiver sees.
struct MailAttachment
{
    QString path;
    QString name; // empty: the file's own name
};

/// What one message says, before the recipients are known.
struct MailDraft
{
    QString from;    // "Naam <adres>" or a bare address
    QString replyTo; // used when it is a valid address
    QString subject;
    QString body;
    QList<MailAttachment> attachments;
    bool readReceipt = false;
    MailPriority priority = MailPriority::Normal;
};

struct [[nodiscard]] BuiltMessage
{
    QByteArray bytes; // the message as sent: CR LF line ends
    QString error;    // Dutch, empty on success
    bool ok() const { return error.isEmpty(); }
};

/// Builds the message with the "To" addresses `to`. Blind copies are never written into the
/// message: they go only into the envelope. Subject and names are encoded where they need it
/// and cleared of line breaks; the text is UTF-8; with attachments the message is
/// multipart/mixed. The receipt goes to the reply-to address when valid, else the sender.
BuiltMessage buildMessage(const MailDraft& draft, const QStringList& to);

/// Saves the message as a message file (.eml); false with a Dutch reason in `error`.
bool saveMessageFile(const QString& path, const MailDraft& draft, const QStringList& to,
                     QString* error);

/// A message read back from a message file.
struct LoadedMessage
{
    QString subject;
    QString body; // the first text part, else the whole body as text
    QString from;
    QStringList to;
    QStringList attachmentNames;
};
std::optional<LoadedMessage> loadMessageFile(const QString& path, QString* error = nullptr);
