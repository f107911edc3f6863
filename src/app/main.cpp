#include "core/version.h"
#include "storage/programsettings.h"
#include "ui/mainwindow.h"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTimer>
#include <QTranslator>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Lumidex"));
    QApplication::setOrganizationName(QStringLiteral("Orvelle"));
    QApplication::setApplicationVersion(programVersion());
    // The desktop matches the window to the installed entry, and shows the installed icon;
    // a build that is not installed carries its own copy of the icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("nl.orvelle.Lumidex"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("nl.orvelle.Lumidex"),
                                                 QIcon(QStringLiteral(":/nl.orvelle.Lumidex.png"))));
    // Tool bar icons come from the desktop's icon theme; without one, from a common theme
    // when it is installed, and otherwise from the style's own pictures.
    QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));

    // The program speaks Dutch whatever the system language, Qt's own buttons and file
    // dialog included (when Qt's translations are installed).
    QTranslator qtTexts;
    if (qtTexts.load(QLocale(QLocale::Dutch, QLocale::Netherlands), QStringLiteral("qtbase"),
                     QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTexts);

    TMyReg settings;
    TSDIAppForm window(settings);
    window.restorePlacement();
    window.show();

    // The file is opened once the window is on the screen, so that its messages and the
    // password dialog have a window to stand on.
    const StartCommand command =
        parseStartCommand(joinStartArguments(QApplication::arguments().mid(1)));
    QTimer::singleShot(0, &window, [&window, command] { window.start(command); });
    return QApplication::exec();
}
