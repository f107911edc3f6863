/*
 * Runs a tool window that shows, edits and stores the picture side file of one record field, or
 * shows a loose picture file read-only. OpenForm or OpenGraphFile set the target m_at and load the
 * image. Rotation, paste, open and drop change m_image and set m_modified, with m_pixelsChanged
 * telling whether the pixels must be encoded or an opened file can be imported as is. savePicture
 * writes through SideFiles and emits pictureSaved. CheckModified guards every switch of target and
 * the closing of the window. The option byte m_options comes from the file header on OpenForm and
 * goes back on close through storeOptions.
 */
#include "lmdxgraph.h"

#include "core/addressfile.h"
#include "core/messagecatalogue.h"
#include "exifinfo.h"
#include "media/picturesave.h"
#include "media/sidefiles.h"
#include "picturefiles.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageWriter>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QToolBar>
#include <QUrl>
#include <QWheelEvent>

#include "media/exifdata.h"

namespace {

// Zoom limits in percent, shared by the slider, setZoom and the wheel.
constexpr int kMinZoom = 5;
constexpr int kMaxZoom = 500;
// Bits of m_options, which is kept in the file header byte PictureOptionsOff.
constexpr quint8 kKeepSettings = 0x01;
constexpr quint8 kDoNotAskSourceDelete = 0x04;
constexpr quint8 kKeepRotation = 0x08;
constexpr quint8 kAlwaysOnTop = 0x80;

// Encodes into memory; quality is only applied when above 0. An empty array means the write
// failed, and callers treat it that way.
QByteArray encode(const QImage& image, const char* format, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (quality > 0)
        writer.setQuality(quality);
    return writer.write(image) ? bytes : QByteArray();
}

} // namespace

TlmdxGraph::TlmdxGraph(QWidget* parent)
    : QMainWindow(parent, Qt::Tool), m_scroll(new QScrollArea(this)), m_view(new QLabel),
      m_zoomBar(new QSlider(Qt::Horizontal))
{
    setObjectName(QStringLiteral("TlmdxGraph"));
    setAcceptDrops(true);
    m_view->setAlignment(Qt::AlignCenter);
    m_view->setObjectName(QStringLiteral("picture"));
    m_scroll->setWidget(m_view);
    m_scroll->setAlignment(Qt::AlignCenter);
    m_scroll->setWidgetResizable(false);
    setCentralWidget(m_scroll);
    m_zoomBar->setRange(kMinZoom, kMaxZoom);
    m_zoomBar->setValue(100);
    m_zoomBar->setObjectName(QStringLiteral("zoomBar"));
    connect(m_zoomBar, &QSlider::valueChanged, this, [this](int v) { setZoom(v); });
    buildCommands();
    statusBar()->addPermanentWidget(m_zoomBar);
    resize(520, 420);
}

TlmdxGraph::~TlmdxGraph() = default;

void TlmdxGraph::buildCommands()
{
    QToolBar* bar = addToolBar(QString());
    bar->setObjectName(QStringLiteral("pictureTools"));
    bar->setMovable(false);
    QMenu* fileMenu = menuBar()->addMenu(QStringLiteral("&Bestand"));
    QMenu* editMenu = menuBar()->addMenu(QStringLiteral("Be&werken"));
    QMenu* viewMenu = menuBar()->addMenu(QStringLiteral("Bee&ld"));
    // Every command sits in a menu; the frequent ones also on the tool bar.
    auto add = [this, bar](QMenu* menu, const QString& text, auto slot, bool writes, bool tool) {
        QAction* a = menu->addAction(text);
        connect(a, &QAction::triggered, this, slot);
        if (writes)
            m_writeActions.append(a);
        if (tool)
            bar->addAction(a);
        return a;
    };
    add(
        fileMenu, QStringLiteral("&Openen"),
        [this] {
            const QString name = QFileDialog::getOpenFileName(
                this, QStringLiteral("Afbeelding openen"), QFileInfo(m_at.path).absolutePath(),
                picturefiles::openFilter());
            if (!name.isEmpty())
                openPicture(name);
        },
        true, true);
    add(
        fileMenu, QStringLiteral("Opslaan / &Koppel"), [this] { savePicture(); }, true, true)
        ->setShortcut(QKeySequence::Save);
    add(
        fileMenu, QStringLiteral("Ops&laan als ..."),
        [this] {
            const QString name = QFileDialog::getSaveFileName(
                this, QStringLiteral("Opslaan als"), QFileInfo(m_at.path).absolutePath(),
                QStringLiteral("JPEG (*.jpg);;PNG (*.png);;Bitmap (*.bmp);;TIFF (*.tif)"));
            if (!name.isEmpty())
                exportTo(name);
        },
        false, false);
    fileMenu->addSeparator();
    add(
        fileMenu, QStringLiteral("I&nformatie"), [this] { showInfo(); }, false, false);
    fileMenu->addSeparator();
    add(
        fileMenu, QStringLiteral("&Sluiten"), [this] { close(); }, false, false);
    bar->addSeparator();
    add(
        editMenu, QStringLiteral("&Kopiëren"), [this] { copyToClipboard(); }, false, false)
        ->setShortcut(QKeySequence::Copy);
    add(
        editMenu, QStringLiteral("&Plakken"), [this] { pasteFromClipboard(); }, true, false)
        ->setShortcut(QKeySequence::Paste);
    add(
        editMenu, QStringLiteral("&Verwijderen"),
        [this] {
            if (!m_at.ask || m_image.isNull())
                return;
            const MessageAnswer a = m_at.ask->ask(makeMessageRequest(
                QStringLiteral("Afbeelding"), QStringLiteral("Afbeelding verwijderen ?"),
                messageoption::kYesNo | messageoption::kQuestion));
            if (a.result == MessageResult::Yes)
                deletePicture();
        },
        true, false);
    add(
        viewMenu, QStringLiteral("100%, ware grootte"), [this] { setZoom(100); }, false, true);
    add(
        viewMenu, QStringLiteral("Passend in venster"), [this] { fitToWindow(); }, false, true);
    add(
        viewMenu, QStringLiteral("Venster breedte"),
        [this] {
            if (!m_image.isNull())
                setZoom(m_scroll->viewport()->width() * 100 / std::max(1, m_image.width()));
        },
        false, false);
    viewMenu->addSeparator();
    bar->addSeparator();
    add(
        viewMenu, QStringLiteral("90° rechtsom ↷ draaien"), [this] { rotate(1); }, false, true)
        ->setIconText(QStringLiteral("↷"));
    add(
        viewMenu, QStringLiteral("90° linksom ↶ draaien"), [this] { rotate(3); }, false, true)
        ->setIconText(QStringLiteral("↶"));
    add(
        viewMenu, QStringLiteral("180° draaien"), [this] { rotate(2); }, false, false);
    add(
        viewMenu, QStringLiteral("Horizontaal Spiegelen"), [this] { rotate(4); }, false, false);
    add(
        viewMenu, QStringLiteral("Verticaal spiegelen"), [this] { rotate(6); }, false, false);
    add(
        editMenu, QStringLiteral("Omzetten naar JPG"), [this] { convertToJpeg(); }, true, false);
    add(
        fileMenu, QStringLiteral("Met standaard programma open"),
        [this] {
            if (!m_shownFile.isEmpty())
                QDesktopServices::openUrl(QUrl::fromLocalFile(m_shownFile));
        },
        false, false);
    QMenu* optionsMenu = menuBar()->addMenu(QStringLiteral("&Opties"));
    const struct
    {
        const char* text;
        quint8 bit;
        // For the "Vraag" entry `set` is false: the question is on while kDoNotAskSourceDelete is
        // clear.
        bool set; // the option is on while the bit is set (else while it is clear)
    } options[] = {
        {"Be&waar instellingen", kKeepSettings, true},
        {"Vraag: Bronbestand verwijderen", kDoNotAskSourceDelete, false},
        {"Rotatie van afbeelding bewaren", kKeepRotation, true},
        {"Altijd &zichtbaar", kAlwaysOnTop, true},
    };
    for (const auto& o : options) {
        QAction* a = optionsMenu->addAction(QString::fromUtf8(o.text));
        a->setCheckable(true);
        const quint8 bit = o.bit;
        const bool set = o.set;
        connect(a, &QAction::toggled, this, [this, bit, set](bool on) {
            // For example, checking "Vraag: Bronbestand verwijderen" (on true, set false) clears
            // bit 0x04, so savePicture asks again.
            m_options = (on == set) ? quint8(m_options | bit) : quint8(m_options & ~bit);
            if (bit == kAlwaysOnTop) {
                // Changing window flags hides a visible Qt window, so it is shown again while a
                // field is attached.
                setWindowFlag(Qt::WindowStaysOnTopHint, on);
                if (m_at.file)
                    show();
            }
        });
        // Kept so that OpenForm can set each check from the option byte of the newly opened file.
        m_optionActions.append({a, bit, set});
    }
}

void TlmdxGraph::updateCaption()
{
    QString caption = QStringLiteral("Afbeelding");
    // The caption names the field when a field is attached and otherwise the viewed file.
    if (m_at.file && m_at.file->fields.isValid(m_at.field))
        caption += QStringLiteral(": ") + m_at.file->plainFieldName(m_at.field);
    else if (!m_shownFile.isEmpty())
        caption += QStringLiteral(": ") + QFileInfo(m_shownFile).fileName();
    if (m_at.readOnly)
        caption += QStringLiteral(" [alleen lezen]");
    setWindowTitle(caption);
    for (QAction* a : std::as_const(m_writeActions))
        a->setEnabled(!m_at.readOnly && m_at.file);
}

bool TlmdxGraph::loadFile(const QString& fileName)
{
    // m_shownFile and m_state are set even when loading fails, so the caption still names the
    // file.
    m_image = picturefiles::load(fileName);
    m_state = sidefile::pictureState(fileName);
    m_shownFile = fileName;
    if (m_image.isNull() && m_at.ask)
        m_at.ask->ask(
            makeMessageRequest(QStringLiteral("Afbeelding"),
                               QStringLiteral("Afbeelding niet kunnen openen!\r\r") + fileName,
                               messageoption::kWarning, -1, 10000, MessageResult::Yes));
    return !m_image.isNull();
}

void TlmdxGraph::OpenForm(AddressFile& file, const QString& path, MessageAsker& ask,
                          int recordIndex, int field, bool readOnly)
{
    // When a changed picture is not saved or the user cancels, the new request is dropped and the
    // current picture stays.
    if (m_at.file && !CheckModified())
        return;
    m_at = SideFileTarget{&file, path, &ask, recordIndex, field, readOnly};
    m_options = file.header.u8(AddressFileHeader::PictureOptionsOff);
    for (const OptionAction& o : std::as_const(m_optionActions)) {
        // Signals are blocked so that syncing the checks does not rerun the toggle handlers, which
        // would rewrite m_options and reset the on-top flag.
        const QSignalBlocker block(o.action);
        o.action->setChecked(bool(m_options & o.bit) == o.set);
    }
    m_sourceFile.clear();
    m_shownFile.clear();
    m_modified = false;
    m_pixelsChanged = false;
    m_image = QImage();
    m_state = 0;
    const SideFiles side(file, path);
    // A state of 0 means the field has no picture, and the window opens empty.
    if (side.state(recordIndex, field) != 0) {
        const QString name = side.path(recordIndex, field);
        loadFile(name.isEmpty() ? side.nameFor(recordIndex, field, side.state(recordIndex, field))
                                : name);
        // The side-file state overrides the one loadFile derived from the file name.
        m_state = side.state(recordIndex, field);
    }
    updateCaption();
    show();
    raise();
    fitToWindow();
}

void TlmdxGraph::OpenGraphFile(const QString& fileName, MessageAsker& ask)
{
    if (m_at.file && !CheckModified())
        return;
    // A viewed file is never editable: with no file and readOnly set, every write action and save
    // path refuses.
    m_at.file = nullptr;
    m_at.ask = &ask;
    m_at.readOnly = true;
    m_modified = false;
    loadFile(fileName);
    updateCaption();
    show();
    fitToWindow();
}

bool TlmdxGraph::CheckModified()
{
    if (!m_modified || m_at.readOnly || !m_at.file)
        return true;
    // When the field's flags1 has bit 0x20 set, a changed picture is saved without asking.
    const bool automatic =
        m_at.file->fields.isValid(m_at.field) && (m_at.file->fields.at(m_at.field).flags1() & 0x20);
    if (automatic)
        return savePicture();
    const MessageAnswer a = m_at.ask->ask(makeMessageRequest(
        QStringLiteral("Afbeelding"), QStringLiteral("De afbeelding is niet bewaard, Bewaren ?"),
        messageoption::kYesNo | messageoption::kCancel | messageoption::kQuestion));
    if (a.result == MessageResult::Cancel)
        return false;
    if (a.result == MessageResult::Yes)
        return savePicture();
    // "Nee" discards the changes; the caller may go on.
    m_modified = false;
    return true;
}

void TlmdxGraph::storeOptions()
{
    if (!m_at.file || m_at.readOnly)
        return;
    // The options stay with the file only when "Be&waar instellingen" is checked.
    const quint8 stored = (m_options & kKeepSettings) ? m_options : 0;
    // The header is only written, and optionsChanged only emitted, when the byte actually differs.
    if (m_at.file->header.u8(AddressFileHeader::PictureOptionsOff) == stored)
        return;
    m_at.file->header.setU8(AddressFileHeader::PictureOptionsOff, stored);
    Q_EMIT optionsChanged();
}

bool TlmdxGraph::convertToJpeg()
{
    // Only an editable field picture whose state is none of 2, 4, 5 or 6 is offered for
    // conversion.
    if (!m_at.file || m_at.readOnly || m_image.isNull() || m_state == 4 || m_state == 5 ||
        m_state == 2 || m_state == 6 || !m_at.ask)
        return false;
    const QString extension = QFileInfo(m_shownFile).suffix();
    const MessageAnswer a = m_at.ask->ask(makeMessageRequest(
        QStringLiteral("Afbeelding"),
        QStringLiteral("Bestandtype .") + extension + QStringLiteral(" omzetten naar .jpg ?"),
        messageoption::kYesNo | messageoption::kQuestion));
    if (a.result != MessageResult::Yes)
        return false;
    SideFiles side(*m_at.file, m_at.path);
    QString target;
    const QByteArray bytes = encode(m_image, "jpg", picturesave::kJpegQuality);
    // The picture is stored as state 4, and the window takes that state below. m_sourceFile is
    // cleared since the stored copy replaces it.
    if (bytes.isEmpty() || !side.store(m_at.record, m_at.field, 4, bytes, &target)) {
        ShowMessageCode(*m_at.ask, int(MessageCode::FileNotSavedNoAccess),
                        side.nameFor(m_at.record, m_at.field, 4));
        return false;
    }
    m_state = 4;
    m_shownFile = target;
    m_sourceFile.clear();
    m_modified = false;
    m_pixelsChanged = false;
    Q_EMIT pictureSaved(m_at.record, m_at.field);
    return true;
}

void TlmdxGraph::releaseFile()
{
    // Detaches without saving or asking; pending changes are dropped.
    m_at.file = nullptr;
    m_at.ask = nullptr;
    m_modified = false;
    hide();
}

void TlmdxGraph::showImage()
{
    if (m_image.isNull()) {
        m_view->setPixmap(QPixmap());
        m_view->setText(QStringLiteral("Geen afbeelding"));
        m_view->adjustSize();
        return;
    }
    // For example, an 800 x 600 picture at 50% gives 400 x 300. Both sides stay at least 1 so a
    // tiny zoom still scales.
    const QSize size = m_image.size() * m_zoom / 100;
    m_view->setPixmap(QPixmap::fromImage(m_image.scaled(
        size.expandedTo(QSize(1, 1)), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    m_view->resize(size.expandedTo(QSize(1, 1)));
    statusBar()->showMessage(
        QStringLiteral("%1 x %2  %3%").arg(m_image.width()).arg(m_image.height()).arg(m_zoom));
}

void TlmdxGraph::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    // Only in fit mode does a resize refit; a chosen zoom stays.
    if (m_fitting)
        fitToWindow();
}

void TlmdxGraph::setZoom(int percent)
{
    // Any explicit zoom leaves fit mode; fitToWindow sets it again after its own call.
    m_fitting = false;
    m_zoom = std::clamp(percent, kMinZoom, kMaxZoom);
    if (m_zoomBar->value() != m_zoom) {
        // Blocking stops the slider's valueChanged from calling setZoom a second time with the
        // same value.
        const QSignalBlocker block(m_zoomBar);
        m_zoomBar->setValue(m_zoom);
    }
    showImage();
}

void TlmdxGraph::fitToWindow()
{
    if (m_image.isNull()) {
        showImage();
        return;
    }
    // An 8-pixel margin keeps the fitted picture clear of the scroll bars.
    const QSize room = m_scroll->size() - QSize(8, 8);
    const int byWidth = room.width() * 100 / std::max(1, m_image.width());
    const int byHeight = room.height() * 100 / std::max(1, m_image.height());
    // Fitting never enlarges. For example, 2000 x 1000 in a 500 x 400 room gives 25 by width and
    // 40 by height, so 25%.
    setZoom(std::min({byWidth, byHeight, 100}));
    m_fitting = true;
}

void TlmdxGraph::rotate(int code)
{
    if (m_image.isNull())
        return;
    // Codes as in the menu: 1 right, 3 left, 2 half turn, 4 horizontal and 6 vertical mirror.
    m_image = picturefiles::rotateFlip(m_image, code);
    // A turned picture is a change to keep when the window is set to keep rotations.
    if (m_at.file && !m_at.readOnly && (m_options & kKeepRotation)) {
        m_modified = true;
        m_pixelsChanged = true;
    }
    showImage();
}

bool TlmdxGraph::openPicture(const QString& fileName)
{
    if (m_at.readOnly || !loadFile(fileName))
        return false;
    // With m_pixelsChanged false, savePicture imports this file unchanged instead of encoding it
    // again.
    m_sourceFile = fileName;
    m_modified = true;
    m_pixelsChanged = false;
    fitToWindow();
    return true;
}

bool TlmdxGraph::pasteFromClipboard()
{
    if (m_at.readOnly || !m_at.file)
        return false;
    const QImage image = QApplication::clipboard()->image();
    if (image.isNull())
        return false;
    m_image = image;
    // Pasted pixels have no file of their own, so savePicture encodes them by the state found
    // here.
    m_state = 0;
    m_sourceFile.clear();
    m_modified = true;
    m_pixelsChanged = true;
    fitToWindow();
    return true;
}

void TlmdxGraph::copyToClipboard()
{
    if (!m_image.isNull())
        QApplication::clipboard()->setImage(m_image);
}

bool TlmdxGraph::deletePicture()
{
    if (m_at.readOnly || !m_at.file)
        return false;
    SideFiles side(*m_at.file, m_at.path);
    // The side file is detached at once; there is no pending delete to save.
    side.detach(m_at.record, m_at.field);
    m_image = QImage();
    m_state = 0;
    m_sourceFile.clear();
    m_shownFile.clear();
    m_modified = false;
    m_pixelsChanged = false;
    showImage();
    Q_EMIT pictureSaved(m_at.record, m_at.field);
    return true;
}

bool TlmdxGraph::savePicture()
{
    if (!m_at.file || m_at.readOnly || !m_at.ask)
        return false;
    if (!m_modified)
        return true;
    // An emptied picture is saved by detaching the side file.
    if (m_image.isNull())
        return deletePicture();
    SideFiles side(*m_at.file, m_at.path);
    // An opened file without later pixel changes is taken over whole by importFile; only Taken
    // counts as success.
    if (!m_sourceFile.isEmpty() && !m_pixelsChanged) {
        if (side.importFile(m_at.record, m_at.field, m_sourceFile) !=
            SideFiles::ImportResult::Taken) {
            ShowMessageCode(*m_at.ask, int(MessageCode::FileNotSavedNoAccess), m_sourceFile);
            return false;
        }
    } else {
        // The save plan follows the opened file's type, or else the state of the picture shown.
        const int state = m_sourceFile.isEmpty() ? m_state : sidefile::pictureState(m_sourceFile);
        bool bitmapAsJpeg = false;
        if (state == 1)
            bitmapAsJpeg =
                m_at.ask
                    ->ask(makeMessageRequest(
                        QStringLiteral("Afbeelding"),
                        QStringLiteral("Bewaar bitmap als JPG bestand (nee, is BMP bestand) ?"),
                        messageoption::kYesNo | messageoption::kQuestion))
                    .result == MessageResult::Yes;
        const PictureSavePlan plan = picturesave::plan(state, bitmapAsJpeg);
        if (plan.format == PictureSavePlan::Format::Unwritable) {
            m_at.ask->ask(makeMessageRequest(
                QStringLiteral("Afbeelding"),
                QStringLiteral("Een metabestand (wmf/emf) kan hier niet worden bewaard."),
                messageoption::kWarning));
            return false;
        }
        const QByteArray bytes =
            encode(m_image, plan.writerFormat().toLatin1().constData(), plan.quality);
        // The EXIF data of the file replaced is read from a copy: the new file may take its
        // name.
        QTemporaryDir keep;
        const QString old = m_sourceFile.isEmpty() ? m_shownFile : m_sourceFile;
        const QString kept = keep.filePath(QStringLiteral("exif.jpg"));
        const bool hasOld = plan.keepExif && !old.isEmpty() && QFile::copy(old, kept);
        QString target;
        if (bytes.isEmpty() || !side.store(m_at.record, m_at.field, plan.state, bytes, &target)) {
            ShowMessageCode(*m_at.ask, int(MessageCode::FileNotSavedNoAccess),
                            side.nameFor(m_at.record, m_at.field, plan.state));
            return false;
        }
        // The EXIF data is carried over with a new JPEG thumbnail of the picture.
        if (hasOld)
            exif::carryOver(
                kept, target,
                encode(m_image.scaled(picturesave::kThumbnailWidth, picturesave::kThumbnailHeight,
                                      Qt::KeepAspectRatio, Qt::SmoothTransformation),
                       "jpg", 80));
        m_state = plan.state;
        m_shownFile = target;
    }
    // The question defaults to No; with kDoNotAskSourceDelete set the source file is always kept.
    if (!m_sourceFile.isEmpty() && !(m_options & kDoNotAskSourceDelete)) {
        const MessageAnswer a = m_at.ask->ask(makeMessageRequest(
            QStringLiteral("Afbeelding"),
            QStringLiteral("Bronbestand verwijderen ?\r\r") + m_sourceFile,
            messageoption::kYesNo | messageoption::kQuestion, -1, 0, MessageResult::No));
        if (a.result == MessageResult::Yes)
            QFile::remove(m_sourceFile);
    }
    m_sourceFile.clear();
    m_modified = false;
    m_pixelsChanged = false;
    Q_EMIT pictureSaved(m_at.record, m_at.field);
    return true;
}

bool TlmdxGraph::exportTo(const QString& fileName)
{
    if (m_image.isNull())
        return false;
    QByteArray format = QFileInfo(fileName).suffix().toLower().toLatin1();
    // An unknown or missing suffix falls back to JPEG, so "x.webp" without a WebP writer gets JPEG
    // data under that name.
    if (format.isEmpty() || !QImageWriter::supportedImageFormats().contains(format))
        format = "jpg";
    QImageWriter writer(fileName, format);
    if (format == "jpg" || format == "jpeg")
        writer.setQuality(picturesave::kJpegQuality);
    return writer.write(m_image);
}

void TlmdxGraph::showInfo()
{
    // The info window deletes itself when closed, so nothing keeps a pointer to it.
    auto* info = new TExifInfo(this);
    info->setAttribute(Qt::WA_DeleteOnClose);
    info->showFile(m_shownFile, m_image.size());
    // Only a picture of the field (not a viewed file) may get another position.
    if (m_at.file && !m_at.readOnly)
        info->setAsker(m_at.ask);
    info->show();
}

void TlmdxGraph::closeEvent(QCloseEvent* event)
{
    // Closing is refused when a save fails or the user cancels; the options are stored only when
    // the window really closes.
    if (!CheckModified()) {
        event->ignore();
        return;
    }
    storeOptions();
    QMainWindow::closeEvent(event);
}

void TlmdxGraph::dragEnterEvent(QDragEnterEvent* event)
{
    // Only an editable field picture accepts drops, and only of URLs.
    if (!m_at.readOnly && m_at.file && event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void TlmdxGraph::dropEvent(QDropEvent* event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    // Only the first dropped URL is used, and only when it is a local file.
    if (!urls.isEmpty() && urls.first().isLocalFile())
        openPicture(urls.first().toLocalFile());
}

void TlmdxGraph::wheelEvent(QWheelEvent* event)
{
    if (event->modifiers() & Qt::ControlModifier) {
        // Each wheel notch on Ctrl changes the zoom by 10 points, for example from 100 to 110,
        // within the limits of setZoom.
        setZoom(m_zoom + (event->angleDelta().y() > 0 ? 10 : -10));
        event->accept();
        return;
    }
    QMainWindow::wheelEvent(event);
}
