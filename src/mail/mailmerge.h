#pragma once

#include "mailmessage.h"

#include <QString>

class AddressFile;
class FormulaEngine;
class RecordEditor;

/// Where the memo and picture files of records are, for attaching them.
class AttachmentProvider
{
public:
    virtual ~AttachmentProvider() = default;
    /// The side file of a memo or picture field of a record (list index); empty when it has
    /// none.
    virtual QString sideFile(int record, int field) const = 0;
};

/// The side files as the edit path names them (next to the address file, after its file ID,
/// the record ID and the field).
class SideFileAttachments final : public AttachmentProvider
{
public:
    explicit SideFileAttachments(const RecordEditor& editor) : m_editor(editor) {}
    QString sideFile(int record, int field) const override;

private:
    const RecordEditor& m_editor;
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
FilledMail fillMail(const FormulaEngine& engine, int record, const QString& subject,
                    const QString& body, const AttachmentProvider* attachments);

/// The attachment of a memo or picture field of the record, when its file exists.
std::optional<MailAttachment> sideFileAttachment(const AddressFile& file, int record, int field,
                                                 const AttachmentProvider& provider);
