#pragma once

#include "calcargs.h"

#include "storage/labelsheets.h"
#include "storage/programsettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

// The label sheet file of a command: "--sheets FILE", else the shared one in the program's
// data folder. Read, or nothing after the error was reported.
inline std::optional<LabelSheetFile> openSheetFile(const CalcArgs& a)
{
    QString path = a.value(QStringLiteral("--sheets"));
    if (path.isEmpty()) {
        TMyReg settings;
        path = LabelSheetFile::defaultPath(
            settings.GetLumidexMap(QCoreApplication::applicationDirPath()));
    }
    LabelSheetFile sheets(path);
    QString error;
    if (!sheets.read(&error)) {
        reportError(error);
        return std::nullopt;
    }
    // The older binary file beside it is converted once.
    const QString old = QFileInfo(path).dir().filePath(QLatin1String(LabelSheetFile::kOldFileName));
    if (!sheets.hasVersion() && QFileInfo::exists(old) && !sheets.convert(old, &error))
        reportError(error);
    return sheets;
}
