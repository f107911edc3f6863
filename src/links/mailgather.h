#pragma once

#include <QString>
#include <QStringList>

/// Gathering the e-mail addresses of several records into one mail.
namespace mailgather {

/// The choices of the question "E-mail versturen", in their order.
enum class Choice
{
    To = 0,
    Bcc = 1,
    CurrentToRestBcc = 2,
    Cc = 3,
    CurrentToRestCc = 4,
    Clipboard = 5,
};

/// The most addresses one mail takes.
constexpr int kMaxAddresses = 250;

/// The addresses gathered so far, without repeats (compared without regard to case).
class AddressList final
{
public:
    /// Adds the addresses of a value (lines or ";" separated, "Naam <adres>" read as the
    /// address). Stops at the limit; false when the limit was reached.
    bool add(const QString& value);
    const QStringList& addresses() const { return m_addresses; }
    bool full() const { return m_addresses.size() >= kMaxAddresses; }

private:
    QStringList m_addresses;
};

/// The text of the third and fifth choice: "Aan: " + the current record's addresses (tabs
/// between them, cut to 39 characters + "⋯" when longer than 40) + " | Rest ".
QString currentPrefix(const QStringList& current);

/// The choice list of the question.
QStringList choices(const QStringList& current);

/// The mailto URL for a choice: `current` are the current record's addresses, `rest` those
/// of the other records. Every address is percent-encoded.
QString mailtoText(Choice choice, const QStringList& current, const QStringList& rest);

/// The text put on the clipboard: the addresses joined by ";".
QString clipboardText(const QStringList& all);

} // namespace mailgather
