/*
 * Sends one message per call over SMTP with libcurl. send builds an smtp or smtps URL from the
 * account, sets the envelope sender and recipients, streams the message bytes through readMessage,
 * and lets progress abort the transfer when the caller's cancel flag is set. classify turns the
 * libcurl result into a status and a Dutch message for the user. libcurl's global setup runs once
 * per process, triggered from the constructor.
 */
#include "smtptransport.h"

#include "mailaddress.h"

#include <QUrl>
#include <cstring>
#include <curl/curl.h>
#include <mutex>

namespace {

void initCurl()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Read position into the message; after the transfer, at equal to the message size shows that
// every byte was handed to libcurl.
struct Upload
{
    const QByteArray* data;
    qsizetype at = 0;
};

size_t readMessage(char* buffer, size_t size, size_t count, void* user)
{
    auto* up = static_cast<Upload*>(user);
    // Copies at most what libcurl's buffer holds; returning 0 at the end tells libcurl the message
    // is complete. Example: a 100-byte message with a 64-byte buffer goes out as 64, then 36, then
    // 0.
    const size_t n = qMin(size * count, size_t(up->data->size() - up->at));
    std::memcpy(buffer, up->data->constData() + up->at, n);
    up->at += qsizetype(n);
    return n;
}

int progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const auto* cancel = static_cast<const std::atomic_bool*>(user);
    // A non-zero return makes libcurl stop with CURLE_ABORTED_BY_CALLBACK, which classify reports
    // as Cancelled; a null flag never cancels.
    return cancel && cancel->load() ? 1 : 0;
}

struct SList
{
    curl_slist* list = nullptr;
    ~SList() { curl_slist_free_all(list); }
    void add(const QByteArray& s) { list = curl_slist_append(list, s.constData()); }
};

// Codes not listed fall to Refused, with the detail text in the message.
SmtpResult classify(CURLcode code, const char* detail)
{
    const QString why = QString::fromUtf8(detail);
    switch (code) {
    case CURLE_OK:
        return {SmtpResult::Sent, {}};
    case CURLE_ABORTED_BY_CALLBACK:
        return {SmtpResult::Cancelled, QStringLiteral("Afgebroken")};
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:
        return {SmtpResult::NoConnection,
                QStringLiteral("Geen connectie met SMTP server kunnen maken! (%1)").arg(why)};
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_USE_SSL_FAILED:
        return {SmtpResult::NotSecure,
                QStringLiteral("Geen beveiligde verbinding met de SMTP server: het certificaat "
                               "wordt niet vertrouwd of de server biedt geen TLS (%1)")
                    .arg(why)};
    case CURLE_LOGIN_DENIED:
        return {SmtpResult::Refused,
                QStringLiteral("Aanmelden geweigerd: gebruikersnaam of wachtwoord onjuist")};
    default:
        return {SmtpResult::Refused, QStringLiteral("Verzenden mislukt (%1)").arg(why)};
    }
}

} // namespace

SmtpTransport::SmtpTransport(SmtpAccount account) : m_account(std::move(account))
{
    initCurl();
}

SmtpResult SmtpTransport::send(const QString& from, const QStringList& recipients,
                               const QByteArray& message, const std::atomic_bool* cancel) const
{
    const SmtpAccount& a = m_account;
    CURL* curl = curl_easy_init();
    if (!curl)
        return {SmtpResult::Refused, QStringLiteral("Verzenden mislukt (geen geheugen)")};
    // Ssl uses smtps and speaks TLS from the first byte; Tls keeps smtp and demands STARTTLS
    // further down.
    const QString scheme =
        a.security == MailSecurity::Ssl ? QStringLiteral("smtps") : QStringLiteral("smtp");
    QUrl url;
    url.setScheme(scheme);
    url.setHost(a.host.trimmed());
    // -1 leaves the port out of the URL, so libcurl takes the scheme's default.
    url.setPort(a.port > 0 ? a.port : -1);
    const QByteArray urlBytes = url.toEncoded();
    const QByteArray mailFrom = '<' + splitNameAddress(from).address.toUtf8() + '>';
    SList rcpt;
    for (const QString& r : recipients)
        rcpt.add('<' + headerSafe(r).toUtf8() + '>');
    const QByteArray user = a.user.toUtf8();
    const QByteArray password = a.password.toUtf8();
    const QByteArray caFile = a.caFile.toUtf8();
    Upload upload{&message};
    // libcurl writes its own error text here; this buffer, upload and rcpt must stay alive until
    // curl_easy_perform returns.
    char error[CURL_ERROR_SIZE] = {};

    curl_easy_setopt(curl, CURLOPT_URL, urlBytes.constData());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, mailFrom.constData());
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, rcpt.list);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, readMessage);
    curl_easy_setopt(curl, CURLOPT_READDATA, &upload);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, curl_off_t(message.size()));
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, long(qMax(1, a.timeoutSeconds)));
    // A server that stops answering ends the transfer; a slow but living one does not.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, long(qMax(1, a.timeoutSeconds)));
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // Progress callbacks are off by default; without this line the cancel flag would never be
    // looked at.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, const_cast<std::atomic_bool*>(cancel));
    // Never trust a server blindly: the certificate chain and the host name are checked.
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!a.caFile.isEmpty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.constData());
    if (a.security == MailSecurity::Tls)
        curl_easy_setopt(curl, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
    // Credentials are set whenever logsIn() holds, which includes authentication switched off but
    // a user name given.
    if (a.logsIn()) {
        curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
    }
    const CURLcode code = curl_easy_perform(curl);
    // libcurl's own buffer text is preferred; when it stayed empty the generic text for the code
    // is used.
    SmtpResult result = classify(code, error[0] ? error : curl_easy_strerror(code));
    // The server closing the connection after it took the whole message still delivered it.
    if (code == CURLE_RECV_ERROR || code == CURLE_GOT_NOTHING || code == CURLE_SEND_ERROR) {
        long response = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response);
        // Counted as sent only when every byte was read out and the last server reply was 250.
        if (upload.at == message.size() && response == 250)
            result = {SmtpResult::Sent, {}};
    }
    curl_easy_cleanup(curl);
    return result;
}
