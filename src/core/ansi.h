#pragma once

#include <QByteArray>
#include <QString>

// Short fixed texts in records and blocks are 8-bit texts in the Windows ANSI code page
// (Windows-1252). Qt's core converters do not carry that code page, so it lives here.
namespace ansi {

QString decode(const char* data, qsizetype length);
inline QString decode(const QByteArray& bytes) { return decode(bytes.constData(), bytes.size()); }
/// Characters outside the code page become "?".
QByteArray encode(QStringView text);

/// A length-prefixed text of `capacity` bytes (1 length byte + up to capacity - 1 characters).
/// A length byte beyond the capacity is cut to it.
QString readShortText(const uchar* p, int capacity);
/// Writes at most capacity - 1 characters; the rest of the block is zero-filled.
void writeShortText(uchar* p, int capacity, QStringView text);

} // namespace ansi
