#include "filekind.h"

#include "core/addressfileheader.h"
#include "core/fielddef.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

/// The position of the dot that starts the extension, or -1.
qsizetype extensionDot(const QString& name)
{
    const qsizetype slash = name.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > slash ? dot : -1;
}

bool hasAddressFileHeader(const QString& name)
{
    // Only a regular file is looked into: opening a named pipe or a device could block.
    const int fd = ::open(QFile::encodeName(name).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st = {};
    QByteArray bytes(AddressFileHeader::size, '\0');
    const bool read = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                      ::pread(fd, bytes.data(), size_t(bytes.size()), 0) == bytes.size();
    ::close(fd);
    if (!read)
        return false;
    AddressFileHeader h;
    h.assign(reinterpret_cast<const uchar*>(bytes.constData()));
    return h.version() <= AddressFileHeader::kCurrentVersion && h.fieldCount() >= 1 &&
           h.fieldCount() <= FieldTable::kMaxFields && h.recordCount() != 0;
}

} // namespace

int FileKind(const QString& name, int filterIndex, bool strict)
{
    const QString ext = fileExtension(name).toUpper();
    if (ext == QLatin1String(".LX3") || ext == QLatin1String(".LX4"))
        return 1;
    if (ext == QLatin1String(".TXT") || ext == QLatin1String(".CSV") ||
        ext == QLatin1String(".PRN"))
        return 3;
    if (ext == QLatin1String(".HTM") || ext == QLatin1String(".HTML"))
        return 5;
    if (ext == QLatin1String(".XML"))
        return 6;
    // A backup is never taken for an address file by its contents: it is opened only on
    // purpose, through the address file type of the dialog.
    if (ext != QLatin1String(".BAK") && hasAddressFileHeader(name))
        return 1;
    return strict && filterIndex > 3 ? 3 : filterIndex;
}

QString fileExtension(const QString& name)
{
    const qsizetype dot = extensionDot(name);
    return dot < 0 ? QString() : name.mid(dot);
}

QString withExtension(const QString& name, const QString& extension)
{
    const qsizetype dot = extensionDot(name);
    return (dot < 0 ? name : name.left(dot)) + extension;
}

QString withAddressExtension(const QString& name)
{
    if (fileExtension(name).compare(QLatin1String(".LX3"), Qt::CaseInsensitive) == 0)
        return name;
    return withExtension(name, QStringLiteral(".LX3"));
}
