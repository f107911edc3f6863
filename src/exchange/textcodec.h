#pragma once

#include <QByteArray>
#include <QString>

/// Text encodings of import and export files.
enum class TextEncoding
{
    Ansi,
    Utf8,
    Utf16
};

namespace textcodec {

struct Decoded
{
    QString text;
    TextEncoding encoding = TextEncoding::Ansi;
};

/// Decodes an import file: a byte order mark decides; otherwise Windows-1252, unless the
/// text looks like UTF-8 (a byte order mark read as 8-bit text, or a letter from U+00C0 up
/// followed by a character from U+007F up in its first half) and also decodes as strict
/// UTF-8. A text that looks like UTF-8 but is not stays Windows-1252: no replacement
/// characters enter the data.
Decoded decode(const QByteArray& bytes);
/// Decodes with a chosen encoding (a byte order mark of that encoding is skipped; UTF-16
/// without one is little-endian).
QString decodeAs(const QByteArray& bytes, TextEncoding encoding);
/// Encodes an export: Windows-1252 without byte order mark, UTF-8 and UTF-16 little-endian
/// with one.
QByteArray encode(const QString& text, TextEncoding encoding);
/// The distinct characters of `text` that Windows-1252 cannot hold (line breaks and tabs
/// are fine), in order of first appearance.
QString unencodableInAnsi(const QString& text);

} // namespace textcodec
