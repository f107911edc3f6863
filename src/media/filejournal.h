#pragma once

#include <QString>

class AddressFile;
class MessageAsker;

/// The journal of side files created ("N") and removed ("D") since the address file was last
/// saved. When the program ends without saving, the records on disk do not know these files;
/// replaying the journal on the next open mends the states.
///
/// A line is "N" or "D", ";", the state in decimal ("0" for a removal), ";", the side file's
/// full name. Older journals wrote the state as one digit; both read the same.
class FileJournal final
{
public:
    /// The journal of the address file with `fileId` in `folder` (with a trailing "/").
    FileJournal(QString folder, qint32 fileId);

    /// folder + the file ID in 8 hex digits + ".atk"; empty without a folder.
    static QString pathFor(const QString& folder, qint32 fileId);
    QString path() const { return m_path; }
    bool exists() const;

    /// Appends one line; false when it could not be written.
    bool append(char kind, int state, const QString& sideFileName) const;
    /// Deletes the journal (after a save the records hold every state).
    void clear() const;

    struct Replay
    {
        bool found = false;    // a journal existed
        bool replayed = false; // its lines were applied (forced or answered "Ja")
        bool changed = false;  // some record changed
        int applied = 0;
        int dropped = 0; // lines of another file, an unknown record or field, or unreadable
    };
    /// Replays the journal into `file` and deletes it. Without `force` the user is asked first
    /// through `ask` (no asker: not replayed). A line names its file only through the file ID,
    /// record ID and field suffix; the file looked for is the name recomputed from them, never
    /// a path read from the journal.
    Replay replay(AddressFile& file, bool force, MessageAsker* ask) const;

    /// One parsed line; exposed for tests of the old forms.
    struct Line
    {
        bool ok = false;
        char kind = 0;
        int state = 0;
        quint32 fileId = 0;
        quint32 recordId = 0;
        QString suffix; // upper case, 2 or 3 hex digits
    };
    static Line parseLine(const QString& line);

private:
    QString m_folder;
    qint32 m_fileId;
    QString m_path;
};
