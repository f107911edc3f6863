/*
 * Shows a picture's file data and EXIF summary as caption/value rows in a two-column tree, with
 * its embedded thumbnail below, and lets the user replace or remove the GPS position. showFile
 * clears and rebuilds every row and remembers the file and size. editGps writes through the exif
 * functions and then calls showFile again, so the rows show what was written. Rows whose user data
 * holds an action name open the file, its folder or a map link when double-clicked. GPS editing is
 * enabled only while a MessageAsker has been given and the file is writable.
 */
#include "exifinfo.h"

#include "core/messageasker.h"
#include "core/messagecatalogue.h"
#include "media/exifdata.h"

#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// The first of the map services offered for a GPS position.
const char* const kMapLink = "https://www.google.com/maps/search/?api=1&query=[Lat]%2c[Lon]";

// Binary units with a fixed number of decimals: 1023 gives "1023 Byte", 1536 gives 1536 / 1024.0 =
// "1.5 kB", and 2621440 gives "2.50 MB".
QString sizeText(qint64 bytes)
{
    if (bytes < 1024)
        return QString::number(bytes) + QStringLiteral(" Byte");
    if (bytes < 1024 * 1024)
        return QString::number(bytes / 1024.0, 'f', 1) + QStringLiteral(" kB");
    return QString::number(bytes / (1024.0 * 1024.0), 'f', 2) + QStringLiteral(" MB");
}

} // namespace

TExifInfo::TExifInfo(QWidget* parent)
    : QDialog(parent), m_list(new QTreeWidget(this)), m_thumbnail(new QLabel(this))
{
    setObjectName(QStringLiteral("TExifInfo"));
    setWindowTitle(QStringLiteral("Afbeelding Informatie"));
    m_list->setColumnCount(2);
    m_list->setHeaderHidden(true);
    m_list->setRootIsDecorated(false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list, 1);
    layout->addWidget(m_thumbnail, 0, Qt::AlignHCenter);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    m_editGps =
        buttons->addButton(QStringLiteral("Bewerk GPS positie …"), QDialogButtonBox::ActionRole);
    // Stays disabled until setAsker or showFile finds both an asker and a writable file.
    m_editGps->setEnabled(false);
    connect(m_editGps, &QPushButton::clicked, this, [this] {
        // If the input dialog is cancelled, ok stays false and nothing is written. An accepted
        // empty text still reaches editGps, which treats it as a removal.
        bool ok = false;
        const QString typed =
            QInputDialog::getText(this, QStringLiteral("Bewerk GPS positie …"),
                                  QStringLiteral("Lat, Lon:"), QLineEdit::Normal, QString(), &ok);
        if (ok)
            editGps(typed);
    });
    buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("Sluiten"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { rowActivated(item); });
    resize(460, 480);
}

void TExifInfo::setAsker(MessageAsker* ask)
{
    m_ask = ask;
    // Uses the same test as showFile, so the button follows whichever of the two ran last.
    m_editGps->setEnabled(m_ask && QFileInfo(m_file).isWritable());
}

bool TExifInfo::editGps(const QString& typed)
{
    // Checked again because editGps is public and can be called without the button.
    if (!m_ask || !QFileInfo(m_file).isWritable())
        return false;
    const auto confirm = [this](const QString& text) {
        return m_ask
                   ->ask(makeMessageRequest(QStringLiteral("GPS"), text,
                                            messageoption::kYesNo | messageoption::kQuestion))
                   .result == MessageResult::Yes;
    };
    bool written = false;
    // Text that is empty or only spaces means "remove the position": both coordinates are passed
    // as nullopt after a yes/no question.
    if (typed.trimmed().isEmpty()) {
        if (!confirm(QStringLiteral("GPS coördinaten verwijderen ?")))
            return false;
        written = exif::writeGps(m_file, std::nullopt, std::nullopt);
    } else {
        double lat = 0;
        double lon = 0;
        // A non-zero code means the text could not be parsed. It is reported through the asker,
        // and nothing is asked or written.
        if (const int code = exif::parseGpsInput(typed, &lat, &lon)) {
            ShowMessageCode(*m_ask, code);
            return false;
        }
        if (!confirm(QStringLiteral("Nieuwe GPS coördinaten instellen ?\r\rLat: ") +
                     QString::number(lat, 'f', 6) + QStringLiteral(" Lon: ") +
                     QString::number(lon, 'f', 6)))
            return false;
        written = exif::writeGps(m_file, lat, lon);
    }
    // One report covers both a failed removal and a failed write.
    if (!written) {
        ShowMessageCode(*m_ask, int(MessageCode::FileNotSavedNoAccess), m_file);
        return false;
    }
    // Rebuilds all rows from the file just written, keeping the picture size last passed to
    // showFile.
    showFile(m_file, m_size);
    return true;
}

void TExifInfo::showFile(const QString& fileName, QSize size)
{
    // The list, the map link and the button state are reset before the missing-file check, so an
    // empty or missing file leaves no rows, link or button state from the previous picture.
    m_list->clear();
    m_file = fileName;
    m_size = size;
    m_editGps->setEnabled(m_ask && QFileInfo(fileName).isWritable());
    m_mapLink.clear();
    auto section = [this](const QString& caption) {
        auto* item = new QTreeWidgetItem(m_list, {caption});
        QFont bold = item->font(0);
        bold.setBold(true);
        item->setFont(0, bold);
        item->setFirstColumnSpanned(true);
    };
    auto row = [this](const QString& caption, const QString& text, const QString& action = {}) {
        auto* item = new QTreeWidgetItem(m_list, {caption, text});
        // The action name is stored in column 0's user data. rowActivated compares it against
        // these same literal strings, so a caption's action text and that comparison must stay
        // identical.
        item->setData(0, Qt::UserRole, action);
        if (!action.isEmpty())
            item->setToolTip(1, QStringLiteral("Dubbelklik in regel \"") + caption +
                                    QStringLiteral("\" om ") + action +
                                    QStringLiteral(" te openen"));
    };
    if (fileName.isEmpty() || !QFileInfo(fileName).isFile()) {
        new QTreeWidgetItem(
            m_list, {QStringLiteral("Geen informatie beschikbaar.\r\nGeen bestand geopend.")});
        return;
    }
    const QFileInfo info(fileName);
    const QLocale dutch(QLocale::Dutch, QLocale::Netherlands);
    section(QStringLiteral("Bestandsgegevens"));
    row(QStringLiteral("Bestandsnaam ..."), info.fileName(), QStringLiteral("het bestand"));
    row(QStringLiteral("Pad naar Map ..."), info.absolutePath(), QStringLiteral("de map"));
    row(QStringLiteral("Gemaakt op"),
        dutch.toString(info.lastModified(), QStringLiteral("dddd dd MMMM yyyy  HH:mm")));
    row(QStringLiteral("Grootte"), sizeText(info.size()));
    if (size.isValid())
        row(QStringLiteral("Afmetingen (BxH)"),
            QStringLiteral("%1 x %2").arg(size.width()).arg(size.height()));

    const ExifSummary s = exif::read(fileName);
    section(QStringLiteral("EXIF informatie"));
    if (!s.present) {
        row(QStringLiteral("Orientatie"), QStringLiteral("Niet aanwezig"));
    } else {
        // An orientation of 0 is shown as orientation 1.
        row(QStringLiteral("Orientatie"), exif::orientationText(s.orientation ? s.orientation : 1));
        row(QStringLiteral("Camera"), s.camera());
        if (s.taken.isValid())
            row(QStringLiteral("Opname"),
                dutch.toString(s.taken, QStringLiteral("dd-MM-yyyy HH:mm:ss")) +
                    QStringLiteral("  ") + exif::exposureText(s));
        else
            row(QStringLiteral("Opname"), exif::exposureText(s));
        if (s.iso > 0)
            row(QStringLiteral("ISO"), QString::number(s.iso));
        if (s.flash >= 0)
            row(QStringLiteral("Flits gebruikt"), exif::flashText(s.flash));
    }
    // The map link is built only when a latitude is present. The [Lat] and [Lon] placeholders are
    // replaced by the coordinates with 6 decimals.
    if (s.latitude) {
        m_mapLink = QString::fromLatin1(kMapLink)
                        .replace(QStringLiteral("[Lat]"), QString::number(*s.latitude, 'f', 6))
                        .replace(QStringLiteral("[Lon]"), QString::number(*s.longitude, 'f', 6));
        row(QStringLiteral("GPS positie"), exif::gpsText(*s.latitude, *s.longitude),
            QStringLiteral("de kaart"));
    } else {
        row(QStringLiteral("GPS positie"), QStringLiteral("Niet aanwezig"));
    }
    if (s.altitude)
        row(QStringLiteral("GPS Hoogte"),
            QString::number(*s.altitude, 'f', 1) + QStringLiteral(" meter"));
    m_list->resizeColumnToContents(0);
    QPixmap thumb;
    // An empty or undecodable thumbnail clears the label, so the previous picture's thumbnail is
    // never left in view.
    if (!s.thumbnail.isEmpty() && thumb.loadFromData(s.thumbnail))
        m_thumbnail->setPixmap(thumb);
    else
        m_thumbnail->clear();
}

QString TExifInfo::rowText(const QString& caption) const
{
    // Looks only at top-level rows and returns the first match. Section captions have no second
    // column, so matching one returns "".
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        if (m_list->topLevelItem(i)->text(0) == caption)
            return m_list->topLevelItem(i)->text(1);
    return QString();
}

void TExifInfo::rowActivated(QTreeWidgetItem* item)
{
    const QString action = item->data(0, Qt::UserRole).toString();
    // Rows without an action hold an empty string and fall through every branch. The map branch
    // also requires a link built by the last showFile.
    if (action == u"het bestand")
        QDesktopServices::openUrl(QUrl::fromLocalFile(m_file));
    else if (action == u"de map")
        QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(m_file).absolutePath()));
    else if (action == u"de kaart" && !m_mapLink.isEmpty())
        QDesktopServices::openUrl(QUrl(m_mapLink));
}
