#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class AddressFile;
class MessageAsker;

/// One external file an address file refers to, and where the name is stored.
struct ExternalFile
{
    enum class Place
    {
        FileField,       // a line of a file field of a record
        LabelBackground, // "SFG" 1..3
        EditBackground,  // "BSA" 0, part 6
        FreeLabel,       // "FLB" 1..30, part 9
    };
    Place place = Place::FileField;
    int recordIndex = 0; // FileField
    int field = 0;       // FileField
    int line = 0;        // FileField: the line of a multi-line value
    int number = 0;      // the option-store entry
    QString name;        // as stored
};

/// Copying an address file to another folder with everything that belongs to it, keeping two
/// copies in step, and gathering the external files it refers to into its own folder.
///
/// Every file is written through a temporary name and renamed into place; a file that is
/// replaced is kept as a backup first; a target that another instance has open (its lock
/// file exists) is never touched.
class FileCopier final
{
public:
    enum class Mode
    {
        Copy = 0,
        Sync = 1,
        Gather = 2,
    };
    enum class Status
    {
        Done,           // everything copied (message 201)
        NothingChanged, // gather: "Geen wijzigingen aangebracht"
        Cancelled,      // a question was answered "Nee"
        Refused,        // target in use, target folder missing or the same folder
        Failed,         // some copy failed (message 203); copies before it stay
    };
    struct Result
    {
        Status status = Status::Done;
        QStringList copied;        // every file written, with its full name
        QStringList errors;        // Dutch reasons of the failed copies
        QString message;           // the Dutch reason of a refusal
        bool reloadSource = false; // a sync brought the newer target onto the open file
        bool fileChanged = false;  // gather changed stored names: the file is to be saved
    };

    /// `file` is the open model of the address file saved at `addressFilePath`.
    FileCopier(AddressFile& file, QString addressFilePath, MessageAsker& ask);

    /// The target folder is ignored in the gather mode. `externalFiles` is the check box
    /// "Kopieer op te starten bestanden zonder map verwijzingen.".
    Result run(Mode mode, const QString& targetFolder, bool externalFiles);

    /// Every external file name the file refers to, in the order of the copy.
    static QList<ExternalFile> externalFiles(const AddressFile& file);
    /// Whether some field is a file field of type 0 or 7 (the check box is offered).
    static bool hasFileFields(const AddressFile& file);
    /// A free name in `folder` for `fileName`: "name(n).ext" with n one above the highest
    /// number in use.
    static QString freeName(const QString& folder, const QString& fileName);

private:
    Result copyOrSync(Mode mode, const QString& targetFolder, bool withExternal);
    Result gather();
    /// Copies one file between the two folders: plain copy, or the newer over the older.
    void copyBetween(const QString& bareName, const QString& targetFolder, bool sync, bool always,
                     Result& result);
    bool ask(const QString& title, const QString& text);

    AddressFile& m_file;
    QString m_path;
    QString m_folder;
    MessageAsker& m_ask;
};
