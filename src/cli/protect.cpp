/*
 * Sets the protection mode of an address file, optionally with encryption and a separate
 * field-layout password, and saves it under a write lock. Passwords come from environment
 * variables or are typed twice at the terminal. applyProtection checks them and returns a message
 * code, which protectionMessage turns into text. The file is then saved with the cipher that
 * applyProtection returns.
 */
#include "clicommon.h"
#include "core/addressfile.h"
#include "storage/addressfilewriter.h"
#include "storage/lockfile.h"
#include "storage/protection.h"

namespace {

// The same password twice: from the environment it counts as confirmed, at the terminal it
// is typed again.
bool askNewPassword(const char* variable, const QString& what, QString* first, QString* second)
{
    // When the variable is set, both copies are the same string, so the confirmation check always
    // passes.
    if (std::getenv(variable)) {
        *first = *second = QString::fromLocal8Bit(std::getenv(variable));
        return true;
    }
    const auto a = readPassword(variable, QStringLiteral("Nieuw wachtwoord (%1): ").arg(what));
    const auto b = readPassword(variable, QStringLiteral("Nogmaals (%1): ").arg(what));
    // If either prompt gives no value, nothing is applied.
    if (!a || !b)
        return false;
    *first = *a;
    *second = *b;
    return true;
}

QString protectionMessage(int code)
{
    switch (code) {
    case 361:
        return QStringLiteral("Wachtwoord met Minimaal 4 Karakters vereist!");
    case 307:
        return QStringLiteral("Wachtwoord bevestinging niet correct!\rBeveiliging niet toegepast!");
    case 308:
        return QStringLiteral(
            "Beveiliging \"Veld Indeling\" niet toegepast!\rWachtwoord incorrect!");
    // Any code other than these three gives an empty text.
    default:
        return {};
    }
}

} // namespace

int runProtect(const QStringList& args)
{
    const QString usage = QStringLiteral(
        "Gebruik: lumidex-cli protect BESTAND --mode 0|1|2|3 [--encrypt] [--field-password]");
    QString path;
    ProtectionRequest request;
    // -1 marks that no --mode was given, which the check after parsing refuses.
    request.mode = -1;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        bool ok = true;
        // A non-numeric mode clears ok and ends in the usage error.
        if (a == u"--mode" && i + 1 < args.size())
            request.mode = args[++i].toInt(&ok);
        else if (a == u"--encrypt")
            request.encrypt = true;
        else if (a == u"--field-password")
            request.fieldDefinitionPassword = true;
        else if (!a.startsWith(u"--") && path.isEmpty())
            path = a;
        else
            ok = false;
        if (!ok)
            return reportError(usage);
    }
    // Encryption needs a mode above 0, and a field password needs mode 3. For example, "--mode 0
    // --encrypt" is refused.
    if (path.isEmpty() || request.mode < 0 || request.mode > 3 ||
        (request.encrypt && request.mode == 0) ||
        (request.fieldDefinitionPassword && request.mode != 3))
        return reportError(usage);
    LockFile lock;
    if (!addressFileTarget(path) || !lockForWriting(lock, path))
        return 1;
    OpenedFile opened = openDocument(path);
    if (!opened)
        return 1;
    // Mode 0 asks for no access password.
    if (request.mode > 0 && !askNewPassword("LUMIDEX_PASSWORD", QStringLiteral("toegang"),
                                            &request.password, &request.passwordAgain))
        return reportError(QStringLiteral("Geen wachtwoord opgegeven."));
    if (request.fieldDefinitionPassword &&
        !askNewPassword("LUMIDEX_FIELD_PASSWORD", QStringLiteral("veldindeling"),
                        &request.fieldPassword, &request.fieldPasswordAgain))
        return reportError(QStringLiteral("Geen wachtwoord voor de veldindeling opgegeven."));
    const ProtectionOutcome outcome = applyProtection(*opened.file, request);
    if (!outcome.applied)
        return reportError(protectionMessage(outcome.messageCode));
    // This warning does not stop the save.
    if (outcome.messageCode)
        reportError(protectionMessage(outcome.messageCode)); // applied without the second one
    SaveOptions options;
    // The cipher comes from the outcome, not from the opened file, so the file is written with the
    // protection just applied.
    options.cipher = outcome.cipher.get();
    options.lock = &lock;
    const SaveResult r = SaveAddressFile(*opened.file, path, options);
    return r.ok ? 0 : reportError(r.message);
}
