#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

class AddressFile;

/// What opening a field value would do. Nothing is ever run as a command: a value is a web
/// or mail address with one of the allowed schemes, or an existing file or folder handed to
/// the desktop as a file URL, or it is refused.
struct OpenPlan
{
    enum Kind
    {
        Nothing, // an empty value
        Url,     // http, https, ftp, ftps or sftp
        Mailto,
        File,
        Folder,
        Refused,
    };
    Kind kind = Nothing;
    QUrl url;             // what the desktop opens (Url, Mailto, File, Folder)
    QString path;         // File and Folder: the full local name
    QString reason;       // Refused: the Dutch reason (a message text and the name)
    int messageCode = -1; // Refused because of a catalogue message: its code

    /// "url: …", "mailto: …", "file: …", "folder: …", "refused: …".
    QString describe() const;
};

/// Flags of a request (as the callers pass them).
namespace openflags {
constexpr int kOpen = 0x01;
constexpr int kFolder = 0x02;
constexpr int kSilent = 0x04;
constexpr int kNoDialog = 0x08;
constexpr int kPictureWindow = 0x20;
} // namespace openflags

/// The schemes a link may have.
bool isAllowedScheme(const QString& scheme);

/// The URL of a link value: web values with an allowed scheme, "www."/"home." and bare
/// addresses read through QUrl::fromUserInput; invalid or other schemes give an empty URL.
QUrl webLinkUrl(const QString& value);

/// "mailto:" with the addresses of an e-mail value, each percent-encoded, so that no value
/// can add "?body=" or other header fields to the mail. `extra` (already a query, such as
/// "bcc=...") is appended as it is.
QUrl mailtoUrl(const QStringList& addresses, const QString& query = {});

/// The addresses of an e-mail value (display names dropped).
QStringList mailAddressesOf(const QString& value);

/// The plan for a file name: made full against `folder` (the address file's folder), refused
/// when missing ("Bestand niet gevonden."), when an executable, a script or a .desktop file,
/// else File; with `folderMode` the folder holding it (or the name itself when a folder).
OpenPlan planFile(const QString& name, const QString& folder, bool folderMode);

/// The plan for a value of `field`: e-mail and web values become links; values of a file
/// field, and values that are no link, become file plans (a value that is no link in a field
/// that is not a file field gives Nothing). A file field's value holds one name per line:
/// `line` picks one (the first non-empty by default).
OpenPlan planOpen(const AddressFile& file, const QString& folder, int field, const QString& value,
                  int flags = openflags::kOpen, int line = -1);

/// Whether a field is a file field ("Op te Starten bestand").
bool isFileField(const AddressFile& file, int field);
