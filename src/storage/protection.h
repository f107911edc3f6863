#pragma once

#include "filecipher.h"

#include <QString>
#include <memory>

class AddressFile;

/// What the protection tab asks for.
struct ProtectionRequest
{
    int mode = 0; // 0 none, 1 field definitions locked, 2 read-only, 3 password to open
    bool encrypt = false;
    bool fieldDefinitionPassword = false; // mode 3 only: a second password for the fields
    QString password;
    QString passwordAgain;
    QString fieldPassword;
    QString fieldPasswordAgain;
};

/// The outcome: the message code to show (0 for none) and, when a password was set, the new
/// cipher to save the file with.
struct [[nodiscard]] ProtectionOutcome
{
    bool applied = false;
    int messageCode = 0; // 361 too short, 307 not confirmed, 308 field password dropped
    std::unique_ptr<FileCipher> cipher;
};

/// Sets or removes the protection of a file. The passwords are stored only as verifiers
/// (salted, slow key derivation); the file keeps no password in any readable form.
ProtectionOutcome applyProtection(AddressFile& file, const ProtectionRequest& request,
                                  int iterations = PasswordVerifier::kDefaultIterations);

/// Whether `password` is the file's password ("Toegang"), or with `fieldDefinitions` the
/// password that guards the field definitions (the second one when there is one).
bool checkPassword(const AddressFile& file, const QString& password, bool fieldDefinitions,
                   int minIterations = PasswordVerifier::kMinIterations);

/// Lifts the protection for this program run: the mode is cleared in memory and comes back
/// on the next save.
void liftProtection(AddressFile& file);
