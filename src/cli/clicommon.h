#pragma once

#include <QStringList>
#include <cstdio>
#include <memory>
#include <optional>

class AddressFile;
class FileCipher;
class FieldValue;
class LockFile;

/// An opened file with, when it is encrypted, the cipher to save it again.
struct OpenedFile
{
    std::unique_ptr<AddressFile> file;
    std::unique_ptr<FileCipher> cipher;
    OpenedFile();
    OpenedFile(OpenedFile&&) noexcept;
    OpenedFile& operator=(OpenedFile&&) noexcept;
    ~OpenedFile();
    explicit operator bool() const { return file != nullptr; }
};

/// Reads an address file, asking for the password of a protected one (see readPassword); on
/// failure prints the one-line Dutch reason on stderr.
OpenedFile openDocument(const QString& path);
std::unique_ptr<AddressFile> openOrReport(const QString& path);

/// The name an address file is written under, as the program saves: ".LX3" added to a name
/// without extension. A name with another extension is refused (message on stderr): a file
/// written under it would not open as an address file.
std::optional<QString> addressFileTarget(const QString& name);
/// Takes the lock of the address file `path` before a command writes it, the lock a running
/// program holds on the file it has open. False, after the message that the file is in use,
/// when another instance holds it.
bool lockForWriting(LockFile& lock, const QString& path);

/// A password from the environment variable `variable`, or else typed at the terminal
/// without echo. Never from the command line. Nothing when neither is available.
std::optional<QString> readPassword(const char* variable, const QString& prompt);
/// Prints a one-line message on stderr and returns 1.
int reportError(const QString& message);
/// Writes UTF-8 text to stdout.
void printOut(const QString& text);

/// A value in the JSON form of `dump`: texts and money as strings, numbers as numbers.
QByteArray jsonValue(const FieldValue& value);
QByteArray jsonString(const QString& text);

/// Buffered stdout for large outputs.
class StdoutBuffer final
{
public:
    StdoutBuffer() { m_buf.reserve(1 << 20); }
    ~StdoutBuffer() { flush(); }
    void append(const QByteArray& b)
    {
        m_buf += b;
        if (m_buf.size() >= (1 << 20))
            flush();
    }
    void append(const char* s) { append(QByteArray(s)); }
    void flush()
    {
        if (!m_buf.isEmpty())
            std::fwrite(m_buf.constData(), 1, size_t(m_buf.size()), stdout);
        m_buf.clear();
    }

private:
    QByteArray m_buf;
};

int runInfo(const QStringList& args);
int runDump(const QStringList& args);
int runResave(const QStringList& args);
int runGenerate(const QStringList& args);
int runMessage(const QStringList& args);
int runValidate(const QStringList& args);
int runNew(const QStringList& args);
int runProtect(const QStringList& args);
int runSelect(const QStringList& args);
int runSearch(const QStringList& args);
int runSort(const QStringList& args);
int runFilter(const QStringList& args);
int runImport(const QStringList& args);
int runExport(const QStringList& args);
