#include "clicommon.h"

#include "addressfile.h"
#include "addressfilereader.h"

#include <cstdio>

int reportError(const QString& message)
{
    QString oneLine = message;
    oneLine.replace(u'\r', u' ').replace(u'\n', u' ');
    std::fprintf(stderr, "%s\n", oneLine.toUtf8().constData());
    return 1;
}

void printOut(const QString& text) { std::fputs(text.toUtf8().constData(), stdout); }

std::unique_ptr<AddressFile> openOrReport(const QString& path)
{
    LoadResult r = LoadAddressFile(path);
    if (!r.ok()) {
        reportError(r.message);
        return nullptr;
    }
    return std::move(r.file);
}
