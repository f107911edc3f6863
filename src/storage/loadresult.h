#pragma once

#include "filecipher.h"

#include <QString>
#include <memory>

class AddressFile;

/// Why a file could not be read.
enum class LoadError {
    None,
    NotAddressFile, // wrong extension, not this format, implausible header
    Damaged,        // truncated, counts or lengths that do not fit
    Unsupported,    // a format version this program does not read
    NeedsPassword,  // protected: no password was given (or asking was cancelled)
    WrongPassword,  // the password does not match
    ForeignProtection, // protected by an older program version whose key is unknown
    IoError,        // the file could not be opened or read
};

/// The outcome of reading an address file: the new model, or the reason and a Dutch message.
struct [[nodiscard]] LoadResult
{
    std::unique_ptr<AddressFile> file;
    LoadError error = LoadError::None;
    QString message;
    /// The stored record layout differed from the current one; values were moved.
    bool layoutChanged = false;
    /// The version byte of a header that failed the plausibility test, else -1.
    int implausibleVersion = -1;
    /// For an encrypted file: the unlocked cipher, needed to save it again.
    std::unique_ptr<FileCipher> cipher;

    bool ok() const { return error == LoadError::None && file != nullptr; }
};

/// The outcome of writing an address file.
struct [[nodiscard]] SaveResult
{
    bool ok = false;
    /// The whole Dutch text, on one line for a log or the command line.
    QString message;
    /// The catalogue message to show (5 no access, 15 folder protected, 304 in use by
    /// another instance), 0 when `message` says it all.
    int messageCode = 0;
    /// Why, in Dutch, shown with the catalogue message (empty when the message says it).
    QString reason;
};
