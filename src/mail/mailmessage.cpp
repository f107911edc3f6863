/*
 * Builds MIME messages from drafts with GMime, saves them as files, and parses such files back.
 * buildMessage sets the sender, reply-to, recipient, subject, date, message ID and optional
 * receipt and priority headers. It then adds a UTF-8 plain text part, which is wrapped in
 * multipart/mixed together with base64 parts when there are attachments, and serialises everything
 * with CR LF line ends. saveMessageFile writes that output through a QSaveFile. loadMessageFile
 * parses a file and walks its parts depth-first to collect the subject, sender, recipients, first
 * text part and attachment names. Every entry point first calls initGMime, and GRef releases each
 * GObject it holds when it leaves scope.
 */
#include "mailmessage.h"

#include "mailaddress.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <gmime/gmime.h>
#include <mutex>

namespace {

void initGMime()
{
    // call_once makes the library set-up happen a single time, even when several threads build
    // messages.
    static std::once_flag once;
    std::call_once(once, [] { g_mime_init(); });
}

// Owns one GObject reference.
template <typename T> struct GRef
{
    T* p = nullptr;
    explicit GRef(T* object) : p(object) {}
    ~GRef()
    {
        if (p)
            g_object_unref(p);
    }
    // Copying is forbidden, so two holders can never unref the same object.
    GRef(const GRef&) = delete;
    GRef& operator=(const GRef&) = delete;
    T* get() const { return p; }
};

QByteArray utf8(const QString& s)
{
    return s.toUtf8();
}

void addMailbox(GMimeMessage* message, GMimeAddressType type, const QString& text)
{
    // The text is made header-safe before it is split; input without an address adds nothing and
    // is not reported.
    const MailAddress a = splitNameAddress(headerSafe(text));
    if (a.address.isEmpty())
        return;
    const QByteArray name = utf8(a.name);
    const QByteArray address = utf8(a.address);
    // A null name writes the bare address instead of an empty quoted name.
    g_mime_message_add_mailbox(message, type, a.name.isEmpty() ? nullptr : name.constData(),
                               address.constData());
}

const char* priorityHeader(MailPriority p)
{
    switch (p) {
    case MailPriority::High:
        return "1 (Highest)";
    case MailPriority::Low:
        return "5 (Lowest)";
    // Normal priority returns null, so no X-Priority header is written.
    case MailPriority::Normal:
        break;
    }
    return nullptr;
}

QString attachmentName(const MailAttachment& a)
{
    return headerSafe(a.name.isEmpty() ? QFileInfo(a.path).fileName() : a.name);
}

} // namespace

BuiltMessage buildMessage(const MailDraft& draft, const QStringList& to)
{
    initGMime();
    GRef<GMimeMessage> message(g_mime_message_new(TRUE));
    GMimeMessage* m = message.get();
    addMailbox(m, GMIME_ADDRESS_TYPE_FROM, draft.from);
    // The reply-to address is only written, and only used for the receipt, when it is valid text.
    const bool replyToValid = isValidMailText(draft.replyTo);
    if (replyToValid)
        addMailbox(m, GMIME_ADDRESS_TYPE_REPLY_TO, draft.replyTo);
    for (const QString& address : to)
        addMailbox(m, GMIME_ADDRESS_TYPE_TO, address);
    const QByteArray subject = utf8(headerSafe(draft.subject));
    g_mime_message_set_subject(m, subject.constData(), "utf-8");

    GDateTime* now = g_date_time_new_now_local();
    g_mime_message_set_date(m, now);
    g_date_time_unref(now);
    // The message ID takes the part of the sender's address after '@' as its domain, or a fixed
    // fallback domain when there is no '@'.
    const QByteArray sender = utf8(splitNameAddress(draft.from).address);
    const qsizetype at = sender.indexOf('@');
    char* id =
        g_mime_utils_generate_message_id(at >= 0 ? sender.constData() + at + 1 : "lumidex.invalid");
    g_mime_message_set_message_id(m, id);
    g_free(id);

    if (draft.readReceipt) {
        const QString receipt = splitNameAddress(replyToValid ? draft.replyTo : draft.from).address;
        const QByteArray r = utf8(headerSafe(receipt));
        g_mime_object_set_header(GMIME_OBJECT(m), "Disposition-Notification-To", r.constData(),
                                 nullptr);
    }
    if (const char* p = priorityHeader(draft.priority))
        g_mime_object_set_header(GMIME_OBJECT(m), "X-Priority", p, nullptr);
    g_mime_object_set_header(GMIME_OBJECT(m), "X-Mailer", "Lumidex", nullptr);

    GRef<GMimeTextPart> text(g_mime_text_part_new_with_subtype("plain"));
    QString body = draft.body;
    // Line ends are reduced to LF so that the DOS newline format used when serialising is the one
    // place that produces CR LF.
    body.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const QByteArray bodyBytes = utf8(body);
    g_mime_text_part_set_text(text.get(), bodyBytes.constData());
    g_mime_text_part_set_charset(text.get(), "utf-8");

    if (draft.attachments.isEmpty()) {
        g_mime_message_set_mime_part(m, GMIME_OBJECT(text.get()));
    } else {
        GRef<GMimeMultipart> mixed(g_mime_multipart_new_with_subtype("mixed"));
        g_mime_multipart_add(mixed.get(), GMIME_OBJECT(text.get()));
        for (const MailAttachment& a : draft.attachments) {
            QFile f(a.path);
            // A single unreadable attachment fails the whole message with empty bytes. The GRef
            // holders release whatever was built so far.
            if (!f.open(QIODevice::ReadOnly))
                return {{}, QStringLiteral("Bijlage niet te lezen: %1").arg(a.path)};
            const QByteArray data = f.readAll();
            GRef<GMimePart> part(g_mime_part_new_with_type("application", "octet-stream"));
            GRef<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(
                reinterpret_cast<const char*>(data.constData()), size_t(data.size())));
            GRef<GMimeDataWrapper> content(
                g_mime_data_wrapper_new_with_stream(stream.get(), GMIME_CONTENT_ENCODING_DEFAULT));
            g_mime_part_set_content(part.get(), content.get());
            g_mime_part_set_content_encoding(part.get(), GMIME_CONTENT_ENCODING_BASE64);
            const QByteArray name = utf8(attachmentName(a));
            g_mime_part_set_filename(part.get(), name.constData());
            g_mime_multipart_add(mixed.get(), GMIME_OBJECT(part.get()));
        }
        g_mime_message_set_mime_part(m, GMIME_OBJECT(mixed.get()));
    }

    // Cloning null gives a copy of the library's default options, which only changes the newline
    // format.
    GMimeFormatOptions* options = g_mime_format_options_clone(nullptr);
    g_mime_format_options_set_newline_format(options, GMIME_NEWLINE_FORMAT_DOS);
    char* out = g_mime_object_to_string(GMIME_OBJECT(m), options);
    g_mime_format_options_free(options);
    BuiltMessage result{QByteArray(out), QString()};
    g_free(out);
    return result;
}

bool saveMessageFile(const QString& path, const MailDraft& draft, const QStringList& to,
                     QString* error)
{
    const BuiltMessage built = buildMessage(draft, to);
    if (!built.ok()) {
        if (error)
            *error = built.error;
        return false;
    }
    QSaveFile f(path);
    // A short write counts as a failure. Without commit, QSaveFile discards its temporary file and
    // any existing file at the path is left unchanged.
    if (!f.open(QIODevice::WriteOnly) || f.write(built.bytes) != built.bytes.size() ||
        !f.commit()) {
        if (error)
            *error = QStringLiteral("Bericht niet opgeslagen: %1").arg(path);
        return false;
    }
    return true;
}

namespace {

QString mailboxText(InternetAddress* ia)
{
    // Address groups yield an empty text, which mailboxes skips. Only the address is kept, without
    // the display name.
    if (!INTERNET_ADDRESS_IS_MAILBOX(ia))
        return {};
    return QString::fromUtf8(internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(ia)));
}

QStringList mailboxes(InternetAddressList* list)
{
    QStringList out;
    if (!list)
        return out;
    for (int i = 0; i < internet_address_list_length(list); ++i)
        if (const QString a = mailboxText(internet_address_list_get_address(list, i)); !a.isEmpty())
            out.append(a);
    return out;
}

QString partText(GMimeObject* object)
{
    if (!GMIME_IS_TEXT_PART(object))
        return {};
    char* text = g_mime_text_part_get_text(GMIME_TEXT_PART(object));
    const QString s = QString::fromUtf8(text);
    g_free(text);
    return s;
}

void walk(GMimeObject* object, LoadedMessage& out, bool& haveText)
{
    if (GMIME_IS_MULTIPART(object)) {
        GMimeMultipart* mp = GMIME_MULTIPART(object);
        for (int i = 0; i < g_mime_multipart_get_count(mp); ++i)
            walk(g_mime_multipart_get_part(mp, i), out, haveText);
        return;
    }
    if (!GMIME_IS_PART(object))
        return;
    GMimePart* part = GMIME_PART(object);
    // Parts marked as attachments are listed by file name, or by an empty name when they have
    // none.
    if (g_mime_part_is_attachment(part)) {
        const char* name = g_mime_part_get_filename(part);
        out.attachmentNames.append(QString::fromUtf8(name ? name : ""));
    } else if (!haveText && GMIME_IS_TEXT_PART(object)) {
        out.body = partText(object);
        haveText = true;
    }
}

} // namespace

std::optional<LoadedMessage> loadMessageFile(const QString& path, QString* error)
{
    initGMime();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("Bestand niet te lezen: %1").arg(path);
        return std::nullopt;
    }
    const QByteArray bytes = f.readAll();
    GRef<GMimeStream> stream(
        g_mime_stream_mem_new_with_buffer(bytes.constData(), size_t(bytes.size())));
    GRef<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
    GRef<GMimeMessage> message(g_mime_parser_construct_message(parser.get(), nullptr));
    if (!message.get()) {
        if (error)
            *error = QStringLiteral("Geen e-mailbericht: %1").arg(path);
        return std::nullopt;
    }
    LoadedMessage out;
    out.subject = QString::fromUtf8(g_mime_message_get_subject(message.get()));
    const QStringList from = mailboxes(g_mime_message_get_from(message.get()));
    // Only the first sender mailbox is kept; a message without one gives an empty string.
    out.from = from.value(0);
    out.to = mailboxes(g_mime_message_get_to(message.get()));
    bool haveText = false;
    if (GMimeObject* body = g_mime_message_get_mime_part(message.get()))
        walk(body, out, haveText);
    // Line ends are reduced to LF, as buildMessage does before sending.
    out.body.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return out;
}
