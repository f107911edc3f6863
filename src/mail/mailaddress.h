#pragma once

#include <QString>
#include <QStringList>

/// A display name and an address, as "Naam <adres>" is split.
struct MailAddress
{
    QString name;
    QString address;
};

/// The part between "<" and ">" is the address; the rest, trimmed and without ",;@<>", is the
/// display name. Without angle brackets the whole (trimmed) text is the address.
MailAddress splitNameAddress(const QString& text);

/// The valid addresses in a field text: parts separated by ";", "," or ":", trimmed, each kept
/// when it passes the address check (bare address, display name stripped).
QStringList addressesIn(const QString& text);

/// Whether `text` is one valid address, with or without a display name.
bool isValidMailText(const QString& text);

/// `text` made safe for a header line or a history line: CR and LF (and runs of them) become
/// one blank, NUL characters are dropped. Data never adds header lines or history entries.
QString headerSafe(const QString& text);

/// Whether `list` holds `address`, compared without regard to case.
bool containsAddress(const QStringList& list, const QString& address);
