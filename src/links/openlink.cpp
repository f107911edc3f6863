/*
 * Decides what opening a field value would do, without running anything. planOpen classifies the
 * value with LinkKind: e-mail goes to a mailto plan, file-field values to planFile, and other
 * links through webLinkUrl. Failures become Refused plans carrying a Dutch reason and, for
 * catalogue messages, its code. planFile resolves a name against the address file's folder and
 * refuses missing targets and anything isRunnable judges runnable. mailtoUrl percent-encodes each
 * address so a value cannot bring its own query.
 */
#include "openlink.h"

#include "core/addressfile.h"
#include "core/linkkind.h"
#include "core/messagecatalogue.h"

#include <QDir>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QRegularExpression>

QString OpenPlan::describe() const
{
    switch (kind) {
    case Nothing:
        // Nothing comes from an empty value, or from a value that is no link outside a file field.
        return QStringLiteral("refused: geen verwijzing");
    case Url:
        return QStringLiteral("url: ") + url.toString(QUrl::FullyEncoded);
    case Mailto:
        return QStringLiteral("mailto: ") + url.toString(QUrl::FullyEncoded);
    case File:
        return QStringLiteral("file: ") + path;
    case Folder:
        return QStringLiteral("folder: ") + path;
    case Refused:
        break;
    }
    // Refused ends here with the stored reason.
    return QStringLiteral("refused: ") + reason;
}

bool isAllowedScheme(const QString& scheme)
{
    static const QStringList allowed{QStringLiteral("http"), QStringLiteral("https"),
                                     QStringLiteral("ftp"),  QStringLiteral("ftps"),
                                     QStringLiteral("sftp"), QStringLiteral("mailto")};
    // The scheme is lower-cased first, so "HTTP" passes too.
    return allowed.contains(scheme.toLower());
}

QUrl webLinkUrl(const QString& raw)
{
    const QString text = raw.trimmed();
    const LinkHit hit = LinkKind(text);
    // E-mail hits are handled by planOpen's mailto branch, so they give no web URL here.
    if (!hit.isLink() || hit.kind == LinkHit::Email)
        return {};
    // The link runs from its start to the first blank.
    QString link = text.mid(hit.position);
    if (const qsizetype blank = link.indexOf(u' '); blank > 0)
        link.truncate(blank);
    QUrl url;
    switch (hit.kind) {
    case LinkHit::Www:
    case LinkHit::Home:
    case LinkHit::IPv4:
        url = QUrl::fromUserInput(link);
        break;
    default:
        url = QUrl(link, QUrl::StrictMode);
        break;
    }
    // A URL without a host is dropped. Mailto is excluded here although isAllowedScheme accepts
    // it, since mail goes through mailtoUrl.
    if (!url.isValid() || url.host().isEmpty() || !isAllowedScheme(url.scheme()) ||
        url.scheme().toLower() == u"mailto")
        return {};
    return url;
}

QStringList mailAddressesOf(const QString& value)
{
    QString text = value;
    text.replace(u'\r', u';').replace(u'\n', u';');
    QStringList out;
    for (const QString& part : text.split(u';', Qt::SkipEmptyParts)) {
        QString p = part.trimmed();
        const qsizetype open = p.indexOf(u'<');
        const qsizetype close = open >= 0 ? p.indexOf(u'>', open + 1) : -1;
        if (open >= 0 && close > open)
            p = p.mid(open + 1, close - open - 1).trimmed();
        // Repeats are dropped without regard to case, keeping the first spelling.
        if (isEmailAddress(p) && !out.contains(p, Qt::CaseInsensitive))
            out.append(p);
    }
    return out;
}

QUrl mailtoUrl(const QStringList& addresses, const QString& query)
{
    QByteArray path;
    for (const QString& a : addresses) {
        if (!path.isEmpty())
            path += ',';
        // Only the characters of an address itself stay; "?", "&", "=", "%" and "," of a
        // value are encoded and cannot start header fields of their own.
        path += QUrl::toPercentEncoding(a, "@!$'()*+-._~");
    }
    // The addresses are joined by "," in the path; the query follows "?" as given, only converted
    // to UTF-8.
    QByteArray encoded = "mailto:" + path;
    if (!query.isEmpty())
        encoded += '?' + query.toUtf8();
    // Strict parsing gives an invalid URL for malformed text, which planOpen turns into a refusal.
    return QUrl::fromEncoded(encoded, QUrl::StrictMode);
}

namespace {

bool isRunnable(const QFileInfo& info)
{
    static const QStringList scripts{
        QStringLiteral("desktop"), QStringLiteral("sh"),      QStringLiteral("bash"),
        QStringLiteral("zsh"),     QStringLiteral("csh"),     QStringLiteral("fish"),
        QStringLiteral("py"),      QStringLiteral("pl"),      QStringLiteral("rb"),
        QStringLiteral("php"),     QStringLiteral("lua"),     QStringLiteral("tcl"),
        QStringLiteral("js"),      QStringLiteral("jar"),     QStringLiteral("appimage"),
        QStringLiteral("run"),     QStringLiteral("bin"),     QStringLiteral("exe"),
        QStringLiteral("com"),     QStringLiteral("bat"),     QStringLiteral("cmd"),
        QStringLiteral("msi"),     QStringLiteral("vbs"),     QStringLiteral("ps1"),
        QStringLiteral("scr"),     QStringLiteral("command"), QStringLiteral("deb"),
        QStringLiteral("rpm"),     QStringLiteral("so"),      QStringLiteral("elf")};
    // Three tests, cheapest first: a listed suffix, the executable permission, then the MIME type
    // found from the content, so a runnable file without a telling suffix can still be caught.
    if (scripts.contains(info.suffix().toLower()))
        return true;
    if (info.isExecutable())
        return true;
    static const QStringList kinds{QStringLiteral("application/x-executable"),
                                   QStringLiteral("application/x-sharedlib"),
                                   QStringLiteral("application/x-pie-executable"),
                                   QStringLiteral("application/x-shellscript"),
                                   QStringLiteral("application/x-desktop"),
                                   QStringLiteral("application/x-msdownload"),
                                   QStringLiteral("text/x-python"),
                                   QStringLiteral("text/x-python3"),
                                   QStringLiteral("application/x-perl"),
                                   QStringLiteral("application/x-ruby")};
    const QMimeType mime = QMimeDatabase().mimeTypeForFile(info, QMimeDatabase::MatchContent);
    for (const QString& k : kinds)
        if (mime.inherits(k))
            return true;
    return false;
}

OpenPlan refused(const QString& reason, int code = -1)
{
    OpenPlan p;
    p.kind = OpenPlan::Refused;
    p.reason = reason;
    p.messageCode = code;
    return p;
}

QString catalogueText(MessageCode code)
{
    // Only the text of the composed catalogue message is used.
    return composeMessage(int(code), QString(), false).text;
}

} // namespace

OpenPlan planFile(const QString& rawName, const QString& folder, bool folderMode)
{
    const QString name = rawName.trimmed();
    // A blank name gives a Nothing plan.
    if (name.isEmpty())
        return {};
    QString full = name;
    if (full.startsWith(QStringLiteral("file://")))
        full = QUrl(full).toLocalFile();
    // Relative names are made full against the address file's folder; with an empty folder they
    // stay relative to the working directory.
    if (QDir::isRelativePath(full) && !folder.isEmpty())
        full = QDir(folder).filePath(full);
    // cleanPath folds "." and ".." parts: "docs/../a.pdf" in folder "/data" becomes "/data/a.pdf".
    full = QDir::cleanPath(full);
    const QFileInfo info(full);
    if (folderMode || info.isDir()) {
        // In folder mode a file's parent folder is opened: "/data/a.pdf" gives "/data", even when
        // a.pdf is missing, as long as "/data" exists.
        const QString dir = info.isDir() ? full : info.absolutePath();
        if (!QFileInfo(dir).isDir())
            return refused(catalogueText(MessageCode::FolderDoesNotExist) + u' ' + dir,
                           int(MessageCode::FolderDoesNotExist));
        OpenPlan p;
        p.kind = OpenPlan::Folder;
        p.path = dir;
        p.url = QUrl::fromLocalFile(dir);
        return p;
    }
    if (!info.exists())
        return refused(catalogueText(MessageCode::FileNotFound) + u' ' + full,
                       int(MessageCode::FileNotFound));
    // Existence is checked first, so a missing program reports "not found"; the runnable refusal
    // carries no message code.
    if (isRunnable(info))
        return refused(QStringLiteral("Programma's, scripts en starters worden niet geopend: ") +
                       full);
    OpenPlan p;
    p.kind = OpenPlan::File;
    p.path = full;
    p.url = QUrl::fromLocalFile(full);
    return p;
}

bool isFileField(const AddressFile& file, int field)
{
    if (!file.fields.isValid(field))
        return false;
    const FieldDef& d = file.fields.at(field);
    const int type = d.type();
    // A file field is one of types 0, 7, 15 or 64 with bit 0x20 of its first flags set; an invalid
    // field number is never one.
    return (type == 0 || type == 7 || type == 15 || type == 64) && (d.flags1() & 0x20);
}

OpenPlan planOpen(const AddressFile& file, const QString& folder, int field, const QString& value,
                  int flags, int line)
{
    const bool fileField = isFileField(file, field);
    const LinkHit hit = LinkKind(value);
    // E-mail wins even in a file field, unless the folder flag is set.
    if (hit.kind == LinkHit::Email && !(flags & openflags::kFolder)) {
        OpenPlan p;
        p.kind = OpenPlan::Mailto;
        p.url = mailtoUrl(mailAddressesOf(value));
        // A mailto that fails strict parsing is refused without a message code.
        return p.url.isValid() ? p : refused(catalogueText(MessageCode::InvalidReference));
    }
    // A non-link outside a file field gives Nothing; every file-field value takes this branch.
    if (fileField || !hit.isLink()) {
        if (!fileField)
            return {};
        const QStringList names =
            value.split(QRegularExpression(QStringLiteral("[\r\n\f]+")), Qt::SkipEmptyParts);
        QString name;
        if (line >= 0)
            name = names.value(line);
        else
            for (const QString& n : names)
                if (!n.trimmed().isEmpty()) {
                    name = n;
                    break;
                }
        if (name.trimmed().isEmpty())
            return {};
        // A name that reads as a web address in a file field is still opened as a link.
        if (!(flags & openflags::kFolder) && !QFileInfo::exists(QDir(folder).filePath(name)))
            if (const QUrl url = webLinkUrl(name); url.isValid()) {
                OpenPlan p;
                p.kind = OpenPlan::Url;
                p.url = url;
                return p;
            }
        return planFile(name, folder, flags & openflags::kFolder);
    }
    QString text = value;
    // Line breaks are removed rather than turned into blanks, so a link wrapped over lines joins
    // up again.
    text.remove(QRegularExpression(QStringLiteral("[\r\n\f]")));
    const QUrl url = webLinkUrl(text);
    if (!url.isValid())
        return refused(catalogueText(MessageCode::InvalidReference) + u' ' + text.trimmed(),
                       int(MessageCode::InvalidReference));
    OpenPlan p;
    p.kind = OpenPlan::Url;
    p.url = url;
    return p;
}
