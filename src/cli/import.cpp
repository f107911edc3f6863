/*
 * Imports a delimited or aligned text file in one of two forms. Given an output name, it builds a
 * new address file from the text and saves it with a new identity. With --into, it parses the text
 * into a table, maps the columns onto an existing file, appends or merges the rows and saves the
 * file again with its own cipher. Both forms read the text in the chosen or detected encoding,
 * start from guessed import settings and then apply the command-line overrides. The target is
 * locked before writing and the lock is passed to the save.
 */
#include "clicommon.h"

#include "core/addressfile.h"
#include "exchange/autoexport.h"
#include "exchange/importtarget.h"
#include "media/importedsidefiles.h"
#include "storage/addressfilewriter.h"
#include "storage/lockfile.h"

#include <QFile>
#include <QFileInfo>

namespace {

const char kUsage[] =
    "Gebruik: lumidex-cli import IN UIT.LX3 [--encoding auto|ansi|utf8|utf16] "
    "[--separator auto|semicolon|tab|comma|aligned|lines] [--header|--no-header]\n"
    "     of: lumidex-cli import IN --into BESTAND [--map BRON:DOEL,...] [--merge-key N]";

// "\n\r" pairs are replaced first, so they become one space rather than two; a lone \n becomes a
// space too. For example, "a\n\rb\nc" becomes "a b c".
QString oneLine(QString message)
{
    return message.replace(QStringLiteral("\n\r"), QStringLiteral(" ")).replace(u'\n', u' ');
}

// Parses "1:3, 2:5" into {(1,3),(2,5)}, with blanks around the numbers allowed. If any item lacks
// exactly one colon or has a non-integer side, the whole text is refused; so is a trailing comma,
// as in "1:2,".
bool parseMap(const QString& text, std::vector<std::pair<int, int>>* map)
{
    for (const QString& pair : text.split(u',')) {
        const QStringList parts = pair.split(u':');
        bool ok1 = false, ok2 = false;
        if (parts.size() != 2)
            return false;
        const int src = parts[0].trimmed().toInt(&ok1);
        const int dst = parts[1].trimmed().toInt(&ok2);
        if (!ok1 || !ok2)
            return false;
        map->emplace_back(src, dst);
    }
    return true;
}

} // namespace

int runImport(const QStringList& args)
{
    const QString usage = QString::fromUtf8(kUsage);
    QStringList positional;
    QString encoding = QStringLiteral("auto");
    QString separator = QStringLiteral("auto");
    // -1 keeps the guessed header setting, 1 forces a header and 0 forces no header.
    int header = -1;
    QString into;
    QString mapText;
    int mergeKey = -1;
    // An option that needs a value but comes last falls through to the "--" branch and is refused.
    // A repeated option keeps the last value given.
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        const bool hasValue = i + 1 < args.size();
        bool ok = true;
        if (a == u"--encoding" && hasValue)
            encoding = args[++i];
        else if (a == u"--separator" && hasValue)
            separator = args[++i];
        else if (a == u"--header")
            header = 1;
        else if (a == u"--no-header")
            header = 0;
        else if (a == u"--into" && hasValue)
            into = args[++i];
        else if (a == u"--map" && hasValue)
            mapText = args[++i];
        else if (a == u"--merge-key" && hasValue)
            mergeKey = args[++i].toInt(&ok);
        else if (!a.startsWith(u"--"))
            positional << a;
        else
            ok = false;
        if (!ok)
            return reportError(usage);
    }
    static const QStringList encodings = {"auto", "ansi", "utf8", "utf16"};
    static const QStringList separators = {"auto", "semicolon", "tab", "comma", "aligned", "lines"};
    const bool intoForm = !into.isEmpty();
    // The plain form needs input and output; the --into form needs only the input. --map and
    // --merge-key are only allowed with --into, and a merge key below -1 is refused.
    if (positional.size() != (intoForm ? 1 : 2) || !encodings.contains(encoding) ||
        !separators.contains(separator) || (!intoForm && (!mapText.isEmpty() || mergeKey >= 0)) ||
        (intoForm && mergeKey < -1))
        return reportError(usage);
    std::vector<std::pair<int, int>> map;
    if (!mapText.isEmpty() && !parseMap(mapText, &map))
        return reportError(
            QStringLiteral("Ongeldige koppeling: %1 (verwacht BRON:DOEL,...)").arg(mapText));

    QString text, error;
    // "auto" passes no encoding, so readTextFile decides it.
    const std::optional<TextEncoding> chosen =
        encoding == u"auto"   ? std::nullopt
        : encoding == u"ansi" ? std::optional(TextEncoding::Ansi)
        : encoding == u"utf8" ? std::optional(TextEncoding::Utf8)
                              : std::optional(TextEncoding::Utf16);
    if (!textimport::readTextFile(positional[0], chosen, &text, &error))
        return reportError(error);
    ImportSettings settings = textimport::guessSettings(text);
    // An explicit separator also fixes records to one per line. For aligned text it discards the
    // guessed column starts, so they are worked out again below with the final header setting.
    if (separator != u"auto") {
        using S = ImportSettings::Separator;
        settings.separator = separator == u"semicolon" ? S::Semicolon
                             : separator == u"tab"     ? S::Tab
                             : separator == u"comma"   ? S::Comma
                             : separator == u"aligned" ? S::Aligned
                                                       : S::EachOnNewLine;
        settings.recordSeparator = ImportSettings::RecordSeparator::NewLine;
        if (settings.separator == S::Aligned)
            settings.columnStarts.clear();
    }
    if (header >= 0)
        settings.header = header == 1;
    // Column starts are derived after the header choice, because alignedColumnStarts takes the
    // header flag into account.
    if (settings.separator == ImportSettings::Separator::Aligned && settings.columnStarts.empty())
        settings.columnStarts =
            textimport::alignedColumnStarts(textimport::previewLines(text), settings.header);
    if (!intoForm) {
        const std::optional<QString> target = addressFileTarget(positional[1]);
        // No further message is printed here; the exit code is 1.
        if (!target)
            return 1;
        // The lock is held until the function returns and is handed to SaveAddressFile, so the
        // save writes under the same lock.
        LockFile lock;
        if (!lockForWriting(lock, *target))
            return 1;
        ImportResult result;
        const auto file = importtarget::makeFileFromText(text, settings, &result);
        if (!file)
            return reportError(oneLine(result.message));
        text = QString(); // the records hold what is needed from here on
        SaveOptions options;
        // A file built from text gets a new identity instead of taking one from elsewhere.
        options.newIdentity = true;
        options.lock = &lock;
        const SaveResult r = SaveAddressFile(*file, *target, options);
        if (!r.ok)
            return reportError(r.message);
        printOut(QStringLiteral("records: %1\nfields: %2\n")
                     .arg(result.added)
                     .arg(file->fields.count()));
        return 0;
    }

    // The --into form needs the rows as a table rather than a finished file, because they are
    // mapped onto the fields of the existing file.
    const ImportRead read = textimport::read(text, settings);
    if (!read.ok)
        return reportError(oneLine(read.message));
    // A value too large for its quotes is refused here too: it means wrong quotes.
    const QString limit = textimport::checkLimits(read.table, settings);
    if (!limit.isEmpty())
        return reportError(oneLine(limit));
    text = QString(); // the rows hold what is needed from here on

    if (!addressFileTarget(into))
        return 1;
    LockFile lock;
    if (!lockForWriting(lock, into))
        return 1;
    OpenedFile opened = openDocument(into);
    if (!opened)
        return 1;
    // Memo and picture values name files, read beside the text when not absolute.
    ImportedSideFiles sideFiles(*opened.file, into, QFileInfo(positional[0]).absolutePath());
    AppendSettings append;
    // Side files are used only when available. defaultMapping is told whether they are, so it can
    // decide whether to map memo and picture columns.
    append.files = sideFiles.available() ? &sideFiles : nullptr;
    // An explicit --map replaces the default mapping completely.
    append.map = map.empty() ? importtarget::defaultMapping(*opened.file, read.table,
                                                            append.files != nullptr)
                             : map;
    // The merge key is passed on as given; it is -1 when --merge-key was not used.
    append.keyField = mergeKey;
    const ImportResult result = importtarget::append(*opened.file, read.table, append);
    if (!result.ok)
        return reportError(result.message);
    SaveOptions options;
    // The cipher the file was opened with is reused, so an encrypted file is saved encrypted
    // again.
    options.cipher = opened.cipher.get();
    options.lock = &lock;
    const SaveResult r = SaveAddressFile(*opened.file, into, options);
    if (!r.ok)
        return reportError(r.message);
    printOut(QStringLiteral("added: %1\nupdated: %2\n").arg(result.added).arg(result.updated));
    // The file is saved either way; a failed automatic export is reported, not hidden.
    const AutoExportResult exported = autoexport::run(*opened.file, into);
    // An export failure or warning goes to standard error, but the exit code stays 0 because the
    // import itself was saved.
    if (!exported.ok || !exported.warning.isEmpty())
        reportError(exported.ok ? exported.warning : exported.message);
    return 0;
}
