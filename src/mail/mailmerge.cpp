/*
 * Fills a record's field codes into a message's subject and body, and turns the codes of side-file
 * fields into attachments. codeAt recognises one code at a position. replaceCodes walks the text
 * once: it copies plain characters, drops side-file codes while collecting their files through
 * sideFileAttachment, and puts the field's display text or a bare "{Vn}" in place of other codes.
 * fillMail runs that pass on the body first and then on the subject. Both passes share one
 * attachment list, so a file named in both is attached once.
 */
#include "mailmerge.h"

#include "calc/formulaengine.h"
#include "calc/texttemplate.h"
#include "core/addressfile.h"
#include "core/gegevens.h"
#include "edit/recordedit.h"

#include <QFileInfo>

namespace {

// A code at `i`: "{V" (or "{v") + digits, then "}" within 50 characters. Returns the field and
// the index behind the brace, or field 0.
std::pair<int, qsizetype> codeAt(const QString& text, qsizetype i)
{
    // The caller must pass i < text.size(). Example: "{v12}" at 0 gives field 12, and the scan
    // resumes at 5.
    if (text[i] != u'{' || i + 2 >= text.size() || text[i + 1].toUpper() != u'V' ||
        !text[i + 2].isDigit())
        return {0, 0};
    qsizetype j = i + 2;
    int field = 0;
    // Digits stop being read once the value reaches 1000 or more; any characters left before the
    // brace are skipped with the rest. Example: "{V12345}" gives 1234.
    while (j < text.size() && text[j].isDigit() && field < 1000)
        field = field * 10 + text[j++].digitValue();
    const qsizetype close = text.indexOf(u'}', j);
    // A missing brace, or one more than 50 characters on, means the text is not a code.
    if (close < 0 || close - i > 50)
        return {0, 0};
    return {field, close + 1};
}

bool isSideFileField(const AddressFile& file, int field)
{
    if (!file.fields.isValid(field))
        return false;
    const int type = file.fields.at(field).type();
    return type == 10 || type == 11;
}

// Characters a file name may not hold become "_".
QString attachmentBaseName(const QString& fieldName)
{
    QString out = fieldName;
    for (QChar& c : out)
        if (c < u'(' || QStringLiteral("\\/:*?\"<>|").contains(c))
            c = u'_';
    return out;
}

} // namespace

QString SideFileAttachments::sideFile(int record, int field) const
{
    return m_editor.sideFileName(record, field);
}

std::optional<MailAttachment> sideFileAttachment(const AddressFile& file, int record, int field,
                                                 const AttachmentProvider& provider)
{
    // The record's file is only asked for after the field and record are known to be valid.
    if (!isSideFileField(file, field) || !file.records.isRecord(record))
        return std::nullopt;
    const TGegevens& rec = file.records.RecordAt(record);
    const QString path = provider.sideFile(record, field);
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return std::nullopt;
    QString extension;
    if (file.fields.at(field).type() == 10) {
        // A memo is plain text or rich text by its state.
        const int state = int(rec.VeldStr(field).toInteger() & 0x0F);
        extension = state == 2 ? QStringLiteral(".rtf") : QStringLiteral(".txt");
    } else {
        // Other side-file types keep the file's own suffix, lowercased. Example: "x.JPG" gives
        // ".jpg".
        extension = u'.' + QFileInfo(path).suffix().toLower();
    }
    return MailAttachment{path, attachmentBaseName(file.plainFieldName(field)) + extension};
}

bool hasMailFieldCodes(const QString& text)
{
    for (qsizetype i = text.indexOf(u'{'); i >= 0; i = text.indexOf(u'{', i + 1))
        if (codeAt(text, i).first > 0)
            return true;
    return false;
}

namespace {

// One pass over `text`: codes of side-file fields are removed (their files collected),
// other codes become "{Vn}" (`normalise`) or the field's display text.
QString replaceCodes(const FormulaEngine& engine, int record, const QString& text, bool normalise,
                     const AttachmentProvider* provider, QList<MailAttachment>& attached)
{
    const AddressFile& file = engine.file();
    const TGegevens& rec = file.records.RecordAt(record);
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        const auto [field, next] = text[i] == u'{' ? codeAt(text, i) : std::pair<int, qsizetype>{};
        // Only the brace is copied, so the digits of an unknown field's code pass through as plain
        // text on the next steps.
        if (field <= 0 || !file.fields.isValid(field)) {
            out += text[i++];
            continue;
        }
        // The code is removed even without a provider; files are only attached when their path is
        // not in the list yet.
        if (isSideFileField(file, field)) {
            if (provider)
                if (auto a = sideFileAttachment(file, record, field, *provider);
                    a && std::none_of(attached.begin(), attached.end(),
                                      [&](const MailAttachment& m) { return m.path == a->path; }))
                    attached.append(*a);
        } else if (normalise) {
            out += QStringLiteral("{V%1}").arg(field);
        } else {
            out += engine.displayText(rec, field);
        }
        i = next;
    }
    return out;
}

} // namespace

FilledMail fillMail(const FormulaEngine& engine, int record, const QString& subject,
                    const QString& body, const AttachmentProvider* provider)
{
    FilledMail out;
    // The body runs first, so its attachments come first and the subject's duplicates are dropped.
    out.body = replaceCodes(engine, record, body, false, provider, out.attachments);
    out.subject =
        expandTemplate(engine, engine.file().records.RecordAt(record),
                       replaceCodes(engine, record, subject, true, provider, out.attachments));
    return out;
}
