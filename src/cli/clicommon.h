#pragma once

#include <QStringList>
#include <cstdio>
#include <memory>

class AddressFile;
class FieldValue;

/// Reads an address file; on failure prints the one-line Dutch reason on stderr.
std::unique_ptr<AddressFile> openOrReport(const QString& path);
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
