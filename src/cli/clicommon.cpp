/*
 * Helpers shared by the command-line commands: printing errors and output, checking target names,
 * taking write locks, reading passwords, opening address files and writing field values as JSON
 * text. reportError writes to stderr and returns 1, so a caller can return it directly as its exit
 * code. openDocument hands the reader a password callback that takes LUMIDEX_PASSWORD first and
 * the terminal second, and it sets the number format from the system locale after loading.
 */
#include "clicommon.h"

#include "core/addressfile.h"
#include "core/messagecatalogue.h"
#include "core/numberformat.h"
#include "storage/addressfilereader.h"
#include "storage/filekind.h"
#include "storage/lockfile.h"

#include "core/fieldvalue.h"
#include "core/money.h"
#include "storage/filecipher.h"
#include <QLocale>

#include <charconv>
#include <cmath>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

int reportError(const QString& message)
{
    // Line breaks become spaces, so each error fills exactly one line of stderr.
    QString oneLine = message;
    oneLine.replace(u'\r', u' ').replace(u'\n', u' ');
    std::fprintf(stderr, "%s\n", oneLine.toUtf8().constData());
    return 1;
}

void printOut(const QString& text)
{
    // The text goes out as UTF-8 with no newline added; callers add their own.
    std::fputs(text.toUtf8().constData(), stdout);
}

std::optional<QString> addressFileTarget(const QString& name)
{
    // A name without an extension gets ".LX3". "adres.lx3" is kept as typed because the check
    // ignores case, and "adres.txt" is refused with a message.
    const QString ext = fileExtension(name);
    if (ext.isEmpty())
        return name + QStringLiteral(".LX3");
    if (ext.compare(QLatin1String(".LX3"), Qt::CaseInsensitive) == 0)
        return name;
    reportError(QStringLiteral("Niet bewaard: een adresbestand krijgt de extensie .LX3, niet %1 "
                               "(%2).")
                    .arg(ext, name));
    return std::nullopt;
}

bool lockForWriting(LockFile& lock, const QString& path)
{
    if (lock.acquire(path) != LockFile::Result::HeldByOther)
        return true; // Failed: no lock files here; the save goes on as the program's would
    QString text = composeMessage(int(MessageCode::FileInUseReadOnly), QString(), false).text;
    // The holder's name is added when the lock reports one.
    text += lock.holder().isEmpty()
                ? QStringLiteral(" (niet bewaard)")
                : QStringLiteral(" (niet bewaard, in gebruik bij %1)").arg(lock.holder());
    reportError(text);
    return false;
}

OpenedFile::OpenedFile() = default;
OpenedFile::OpenedFile(OpenedFile&&) noexcept = default;
OpenedFile& OpenedFile::operator=(OpenedFile&&) noexcept = default;
OpenedFile::~OpenedFile() = default;

std::optional<QString> readPassword(const char* variable, const QString& prompt)
{
    // The environment variable wins over the terminal, so scripts can run without a prompt.
    if (const char* env = std::getenv(variable))
        return QString::fromLocal8Bit(env);
    // Reading /dev/tty instead of stdin keeps the prompt working when stdin is redirected; no
    // terminal gives nothing.
    const int fd = ::open("/dev/tty", O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    termios old{};
    // When the descriptor is not a terminal, echo is left as it is and the line is still read.
    const bool isTerminal = ::tcgetattr(fd, &old) == 0;
    if (isTerminal) {
        termios silent = old;
        silent.c_lflag &= ~tcflag_t(ECHO);
        ::tcsetattr(fd, TCSAFLUSH, &silent);
    }
    const QByteArray p = prompt.toLocal8Bit();
    (void)!::write(fd, p.constData(), size_t(p.size()));
    QByteArray line;
    char c;
    // Reading stops at a newline or end of input, and the newline is not kept.
    while (::read(fd, &c, 1) == 1 && c != '\n')
        line.append(c);
    if (isTerminal)
        ::tcsetattr(fd, TCSAFLUSH, &old);
    (void)!::write(fd, "\n", 1);
    ::close(fd);
    const QString password = QString::fromLocal8Bit(line);
    // The byte copy is overwritten with zeros once the QString holds the password.
    line.fill('\0');
    return password;
}

OpenedFile openDocument(const QString& path)
{
    ReadOptions options;
    options.password = [] {
        return readPassword("LUMIDEX_PASSWORD", QStringLiteral("Wachtwoord: "));
    };
    LoadResult r = LoadAddressFile(path, options);
    OpenedFile opened;
    if (!r.ok()) {
        // A missing password gets a hint naming LUMIDEX_PASSWORD, and other failures show the
        // reader's message. The returned OpenedFile then has no file.
        reportError(r.error == LoadError::NeedsPassword
                        ? r.message + QStringLiteral(": geef het wachtwoord in LUMIDEX_PASSWORD")
                        : r.message);
        return opened;
    }
    opened.file = std::move(r.file);
    opened.cipher = std::move(r.cipher);
    // Numbers and dates in the user's conventions (Dutch where the locale has none).
    opened.file->numberFormat = NumberFormat::fromLocale(QLocale::system());
    return opened;
}

std::unique_ptr<AddressFile> openOrReport(const QString& path)
{
    // Only the file is taken out; the cipher in the temporary OpenedFile is dropped with it.
    return std::move(openDocument(path).file);
}

QByteArray jsonString(const QString& text)
{
    QByteArray out;
    out += '"';
    const QByteArray utf8 = text.toUtf8();
    for (char c : utf8) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (uchar(c) < 0x20) {
                char esc[8];
                std::snprintf(esc, sizeof esc, "\\u%04x", unsigned(uchar(c)));
                out += esc;
            } else {
                out += c;
            }
        }
    }
    out += '"';
    return out;
}

QByteArray jsonValue(const FieldValue& v)
{
    switch (v.kind()) {
    case FieldValue::Kind::Empty:
        return "null";
    case FieldValue::Kind::Text:
        return jsonString(v.toText());
    case FieldValue::Kind::Integer:
        return QByteArray::number(v.toInteger());
    case FieldValue::Kind::Real: {
        // JSON has no NaN or infinity, so those values become null.
        if (!std::isfinite(v.toReal()))
            return "null";
        char buf[32];
        // to_chars gives the shortest text that reads back to the same double, e.g. 0.1 prints as
        // 0.1.
        const auto r = std::to_chars(buf, buf + sizeof buf, v.toReal());
        return QByteArray(buf, r.ptr - buf);
    }
    case FieldValue::Kind::Money:
        // Money goes out as quoted plain text, not as a JSON number.
        return jsonString(money::toPlainText(v.moneyRaw()));
    }
    return "null";
}
