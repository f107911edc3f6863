#pragma once

#include "mailmessage.h"

#include <QString>

class AddressFile;
class FormulaEngine;
class TGegevens;

/// Where the memo and picture files of records are, for attaching them.
class AttachmentProvider
{
public:
    virtual ~AttachmentProvider() = default;
    /// The side file of a memo or picture field of the record; empty when it has none.
    virtual QString sideFile(const TGegevens& record, int field) const = 0;
};

/// Side files named as the address file keeps them: the file's folder, file ID and record ID
/// in 8 hexadecimal digits each, the field's suffix and the extension of the stored state.
class SideFileAttachments final : public AttachmentProvider
{
public:
    /// `folder`: the address file's folder (empty for a file without a name: no side files).
    SideFileAttachments(const AddressFile& file, QString folder);
    QString sideFile(const TGegevens& record, int field) const override;

private:
    const AddressFile& m_file;
    QString m_folder;
};

/// Whether `text` holds a field code "{V" + number ... "}" (the brace within 50 characters).
bool hasMailFieldCodes(const QString& text);

/// Subject, text and attachments of one record's message.
struct FilledMail
{
    QString subject;
    QString body;
    QList<MailAttachment> attachments; // memo and picture files named in codes
};

/// Fills the field codes of subject and body for `record` in one forward pass: "{Vn ...}"
/// becomes the field's display text (inserted text is never read again); the subject is also
/// read as a text template, so "[formula]" works there. A code of a memo or picture field is
/// removed and the record's file (when it exists) attached as field name + extension.
FilledMail fillMail(const FormulaEngine& engine, const TGegevens& record, const QString& subject,
                    const QString& body, const AttachmentProvider* attachments);

/// The attachment of a memo or picture field of the record, when its file exists.
std::optional<MailAttachment> sideFileAttachment(const AddressFile& file, const TGegevens& record,
                                                 int field, const AttachmentProvider& provider);
