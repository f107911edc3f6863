// The edit screen's background picture, field codes in its page captions and files dropped
// on its controls.
#include "newedit.h"
#include "newedit_p.h"

#include "bsopties.h"
#include "calc/formulaengine.h"
#include "calc/texttemplate.h"
#include "core/addressfile.h"
#include "core/messagecatalogue.h"
#include "edit/editlayout.h"
#include "edit/editscreensettings.h"
#include "edit/recordedit.h"
#include "placementmode.h"

#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QImageReader>
#include <QLabel>
#include <QMimeData>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTabWidget>
#include <QUrl>

using editlayout::BackgroundPicture;

namespace {

// Several files go only to a multi-line text, and not too many of them.
constexpr int kMaxDroppedFiles = 10;

} // namespace

// Clears the labels and image from any earlier build, then reads the picture settings from the
// file's options. Nothing is shown when there is no file, the style is None, the picture is meant
// for the edit screen only while FBewerken is false, or the image cannot be read. Otherwise it
// puts one label on each chosen page and sizes them all through placeBackgroundPicture.
void TNewEdit::buildBackgroundPicture()
{
    // A label that was already destroyed along with its page leaves a null QPointer, and deleting
    // null does nothing.
    for (const QPointer<QLabel>& label : m_backgrounds)
        delete label.data();
    m_backgrounds.clear();
    m_backgroundImage = QImage();
    if (!m_file)
        return;
    const BackgroundPicture picture = BackgroundPicture::read(m_file->options);
    if (picture.style == BackgroundPicture::None)
        return;
    if (!FBewerken && (picture.options & BackgroundPicture::kEditScreenOnly))
        return;
    // The picture path is resolved against the editor's file folder. Without an editor, an empty
    // folder is passed.
    const QString folder = m_editor ? m_editor->fileFolder() : QString();
    QImageReader reader(picture.path(folder));
    // Orientation metadata stored in the image file, such as EXIF rotation, is applied as the
    // image is read.
    reader.setAutoTransform(true);
    m_backgroundImage = reader.read();
    // A missing or unreadable picture leaves the screen plain.
    if (m_backgroundImage.isNull())
        return;
    // With no pages, the single plain scroll area gets the picture. With kFirstPageOnly, only the
    // first page gets it. Otherwise every page does.
    std::vector<QScrollArea*> boxes;
    if (m_pages.empty())
        boxes.push_back(m_plain);
    else if (picture.options & BackgroundPicture::kFirstPageOnly)
        boxes.push_back(m_pages.front().box);
    else
        for (const Page& page : m_pages)
            boxes.push_back(page.box);
    for (QScrollArea* box : boxes) {
        // The parent is the scrolled contents widget and not the scroll area, so the picture moves
        // with the form as it scrolls.
        auto* label = new QLabel(box->widget());
        label->setObjectName(QStringLiteral("backgroundPicture"));
        // Lowered below the controls and transparent to the mouse, the label never takes clicks
        // meant for the page.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        label->setScaledContents(true);
        label->lower();
        label->show();
        m_backgrounds.emplace_back(label);
    }
    // Placement must come after the labels exist, because it only walks m_backgrounds.
    placeBackgroundPicture();
}

// Recomputes each label's rectangle from the image size and the visible room. The room is the
// scroll area's viewport, or the whole window when a label has no such ancestors.
void TNewEdit::placeBackgroundPicture()
{
    if (m_backgroundImage.isNull() || !m_file)
        return;
    const BackgroundPicture picture = BackgroundPicture::read(m_file->options);
    for (const QPointer<QLabel>& label : m_backgrounds) {
        if (!label)
            continue;
        // The page is the contents of a scroll area: the picture fills what it shows.
        const QWidget* page = label->parentWidget();
        // The label's parent is the page contents, and that widget's parent is the scroll area's
        // viewport.
        const QWidget* viewport = page ? page->parentWidget() : nullptr;
        const QSize room = viewport ? viewport->size() : size();
        const QRect where = picture.placement(m_backgroundImage.size(), room);
        // An empty rectangle from placement means nothing to show for this room, so the label is
        // hidden rather than given a zero size.
        if (where.isEmpty()) {
            label->hide();
            continue;
        }
        // The image is scaled to exactly the rectangle's size, so the proportions are whatever
        // placement returned.
        label->setPixmap(QPixmap::fromImage(m_backgroundImage.scaled(
            where.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
        label->setGeometry(where);
        // The label is lowered again because controls created or raised since the build could
        // otherwise end up beneath it.
        label->lower();
        label->show();
    }
}

void TNewEdit::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Before the screen is open, no placement is done on resize.
    if (m_open)
        placeBackgroundPicture();
}

QString TNewEdit::expandedCaption(const QString& caption) const
{
    // The caption comes back unchanged when there is no file, Rij is not a record, or the caption
    // has no '{' or '[' to expand.
    if (!m_file || !m_file->records.isRecord(Rij) ||
        (!caption.contains(u'{') && !caption.contains(u'[')))
        return caption;
    const TGegevens& record = m_file->records.RecordAt(Rij);
    // The screen's own engine is used when m_formulas is a FormulaEngine. If it is null or of
    // another type, a temporary engine is built over the file for this one call.
    if (const auto* engine = dynamic_cast<const FormulaEngine*>(m_formulas))
        return expandTemplate(*engine, record, caption);
    const FormulaEngine engine(*m_file);
    return expandTemplate(engine, record, caption);
}

// Serves drag enter, drag move and drop events alike, since the later two share QDropEvent as a
// base. Returns true when it has dealt with the event, whether by accepting or refusing it.
bool TNewEdit::handleFileDrop(QWidget* watched, QEvent* event)
{
    auto* dropEvent = static_cast<QDropEvent*>(event);
    const QMimeData* mime = dropEvent->mimeData();
    // The event is left alone (false) without URLs, outside FBewerken, in placement mode, without
    // a file, or when the header's protection mode is 2.
    if (!mime || !mime->hasUrls() || !FBewerken || MoveON || !m_file ||
        m_file->header.protectionMode() == 2)
        return false;
    QStringList files;
    // Only local files count. For example, dropping one web link and one local file gives a list
    // of one.
    for (const QUrl& url : mime->urls())
        if (url.isLocalFile())
            files << url.toLocalFile();
    if (files.isEmpty())
        return false;
    // The drop position is relative to the watched widget, while AcceptDrop is asked with a global
    // point.
    const QPoint global = watched->mapToGlobal(dropEvent->position().toPoint());
    TMyComponent* target = nullptr;
    // The first control in m_controls that accepts the point takes the drop.
    for (TMyComponent* c : m_controls)
        if (c->AcceptDrop(global)) {
            target = c;
            break;
        }
    if (!target) {
        // Not a control that takes file names: the drop is refused, nothing is typed.
        dropEvent->ignore();
        return true;
    }
    // During drag enter and move, accepting with a copy action only signals that a drop is allowed
    // here. Only a real Drop goes on to type the names.
    dropEvent->setDropAction(Qt::CopyAction);
    dropEvent->accept();
    if (event->type() != QEvent::Drop)
        return true;
    // A single file always passes. Three files on a control without acceptsFileList, or eleven
    // files on any control, give the message and nothing is typed.
    if (files.size() > 1 && (!target->acceptsFileList() || files.size() > kMaxDroppedFiles)) {
        ShowMessageCode(*m_asker, int(MessageCode::TooManyDroppedFiles));
        return true;
    }
    if (target->DropText(files))
        FocusVeld(target->FKolnr());
    return true;
}

void TNewEdit::editScreenSettings()
{
    if (!m_file || !m_open)
        return;
    TBSopties dialog(*m_file, m_asker, this);
    if (!dialog.Open())
        return;
    // The layout is built from the settings: leave placement mode (storing it) and rebuild.
    const bool placing = MoveON;
    const int field = CurKol;
    if (placing)
        setPlacementMode(false);
    applyToolBarMode();
    buildScreen(field);
    if (placing)
        setPlacementMode(true);
    // The signal comes only after the rebuild and after placement mode has been restored.
    Q_EMIT layoutChanged();
}

void TNewEdit::applyToolBarOptions()
{
    if (!m_file)
        return;
    const quint8 options = m_file->settings.u8(editscreen::kOptionsByte);
    // Each action is hidden while its bit is set in the options byte. When FBewerken is false, the
    // visibility of these actions is not touched.
    if (QAction* placement = action(Command::Placement); placement && FBewerken)
        placement->setVisible(!(options & editscreen::HidePlacement));
    if (QAction* select = action(Command::SelectCurrent); select && FBewerken)
        select->setVisible(!(options & editscreen::HideSelectRecord));
    if (QAction* link = action(Command::OpenLink); link && FBewerken)
        link->setVisible(!(options & editscreen::HideOpenLink));
    if (QAction* records = action(Command::LinkRecords); records && FBewerken)
        records->setVisible(!(options & editscreen::HideLinkRecords));
    if (QAction* profiles = action(Command::Profiles); profiles && FBewerken)
        profiles->setVisible(!(options & editscreen::HideProfiles));
}
