/*
 * Edits a record field's memo, which is stored as a side file next to the address file, in a tool
 * window as plain text or RTF. openform binds the window to a file, folder, record and field
 * through m_at, reads the side file and shows the window. saveMemo writes the text back through
 * SideFiles and emits memoSaved. m_rich decides how the document is read and written, and every
 * formatting command turns it on. CheckModified runs before a bound memo is replaced by openform
 * and before the window closes. releaseFile drops the binding without saving.
 */
#include "editmemo.h"

#include "core/addressfile.h"
#include "core/messagecatalogue.h"
#include "media/rtfcodec.h"
#include "media/sidefiles.h"
#include "rtfdocument.h"

#include <QAction>
#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QSaveFile>
#include <QTextCursor>
#include <QTextEdit>
#include <QTextList>
#include <QToolBar>

namespace {

constexpr int kDefaultWidth = 737;
constexpr int kDefaultHeight = 385;

// Sets *ok to whether the file opened; an empty file gives empty bytes with ok true.
QByteArray readAll(const QString& path, bool* ok)
{
    QFile f(path);
    *ok = f.open(QIODevice::ReadOnly);
    return *ok ? f.readAll() : QByteArray();
}

} // namespace

// A tool window whose text area fills the centre, with a fixed tool bar above it.
TEditMemo::TEditMemo(QWidget* parent)
    : QMainWindow(parent, Qt::Tool), m_edit(new QTextEdit(this)), m_tools(addToolBar(QString()))
{
    setObjectName(QStringLiteral("TEditMemo"));
    // Closing only hides the window, so the same instance is reused by the next openform.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setCentralWidget(m_edit);
    // Pasted rich text comes in as plain text, and formatting is made only through the commands.
    m_edit->setAcceptRichText(false);
    m_tools->setObjectName(QStringLiteral("memoTools"));
    m_tools->setMovable(false);
    buildTools();
    resize(kDefaultWidth, kDefaultHeight);
}

TEditMemo::~TEditMemo() = default;

void TEditMemo::buildTools()
{
    QMenu* fileMenu = menuBar()->addMenu(QStringLiteral("&Bestand"));
    QMenu* editMenu = menuBar()->addMenu(QStringLiteral("Be&werken"));
    QMenu* formatMenu = menuBar()->addMenu(QStringLiteral("&Opmaak"));
    // Every command sits in a menu; the formatting ones also on the tool bar.
    auto add = [this](QMenu* menu, const QString& text, auto slot, const QKeySequence& key,
                      bool tool) {
        QAction* a = menu->addAction(text);
        if (!key.isEmpty())
            a->setShortcut(key);
        connect(a, &QAction::triggered, this, slot);
        if (tool)
            m_tools->addAction(a);
        return a;
    };
    // New also clears m_openedFrom and marks the document changed, so saving an empty memo
    // detaches the side file.
    add(
        fileMenu, QStringLiteral("&Nieuw"),
        [this] {
            m_edit->clear();
            m_openedFrom.clear();
            m_edit->document()->setModified(true);
        },
        {}, false);
    add(
        fileMenu, QStringLiteral("Openen ..."), [this] { openFromFile(); }, {}, false);
    add(
        fileMenu, QStringLiteral("Opslaan / Koppel"), [this] { saveMemo(); }, QKeySequence::Save,
        true);
    add(
        fileMenu, QStringLiteral("Opslaan als ..."), [this] { saveAs(); }, {}, false);
    fileMenu->addSeparator();
    add(
        fileMenu, QStringLiteral("In&formatie"), [this] { showInformation(); }, {}, false);
    fileMenu->addSeparator();
    add(
        fileMenu, QStringLiteral("&Sluiten"), [this] { close(); }, {}, false);
    add(
        editMenu, QStringLiteral("&Ongedaan maken"), [this] { m_edit->undo(); }, QKeySequence::Undo,
        false);
    editMenu->addSeparator();
    add(
        editMenu, QStringLiteral("K&nippen"), [this] { m_edit->cut(); }, QKeySequence::Cut, false);
    add(
        editMenu, QStringLiteral("&Kopiëren"), [this] { m_edit->copy(); }, QKeySequence::Copy,
        false);
    add(
        editMenu, QStringLiteral("&Plakken"), [this] { m_edit->paste(); }, QKeySequence::Paste,
        false);
    m_tools->addSeparator();
    // For checkable actions, triggered delivers the new checked state, so on sets or clears the
    // attribute.
    m_bold = add(
        formatMenu, QStringLiteral("Vet"),
        [this](bool on) {
            applyCharFormat(
                [on](QTextCharFormat& f) { f.setFontWeight(on ? QFont::Bold : QFont::Normal); });
        },
        QKeySequence::Bold, true);
    m_italic = add(
        formatMenu, QStringLiteral("Cursief"),
        [this](bool on) { applyCharFormat([on](QTextCharFormat& f) { f.setFontItalic(on); }); },
        QKeySequence::Italic, true);
    m_underline = add(
        formatMenu, QStringLiteral("Onderstrepen"),
        [this](bool on) { applyCharFormat([on](QTextCharFormat& f) { f.setFontUnderline(on); }); },
        QKeySequence::Underline, true);
    for (QAction* a : {m_bold, m_italic, m_underline})
        a->setCheckable(true);
    m_size = new QComboBox(this);
    m_size->setObjectName(QStringLiteral("memoSize"));
    m_size->setToolTip(QStringLiteral("Grootte"));
    for (int s : {8, 9, 10, 11, 12, 14, 16, 18, 20, 24, 28, 36})
        m_size->addItem(QString::number(s));
    m_size->setCurrentText(QStringLiteral("10"));
    m_tools->addWidget(m_size);
    // textActivated fires only on a user choice, so the setCurrentText calls in the format-sync
    // handler below do not reapply a size.
    connect(m_size, &QComboBox::textActivated, this, [this](const QString& text) {
        const double points = text.toDouble();
        if (points > 0)
            applyCharFormat([points](QTextCharFormat& f) { f.setFontPointSize(points); });
    });
    add(
        formatMenu, QStringLiteral("Tekstkleur"),
        [this] {
            // A cancelled colour dialog returns an invalid colour, and nothing changes.
            const QColor c = QColorDialog::getColor(m_edit->textColor(), this);
            if (c.isValid())
                applyCharFormat([c](QTextCharFormat& f) { f.setForeground(c); });
        },
        {}, true);
    m_bullets = add(
        formatMenu, QStringLiteral("Opsommingstekens"),
        [this](bool on) {
            QTextCursor cursor = m_edit->textCursor();
            // A list is formatting, so the memo switches to RTF first; plain text would drop it on
            // saving.
            if (!m_rich)
                setRich(true);
            if (on) {
                cursor.createList(QTextListFormat::ListDisc);
            } else if (QTextList* list = cursor.currentList()) {
                // Removing the paragraph from the list does not undo its indent, so the indent is
                // reset here.
                list->remove(cursor.block());
                QTextBlockFormat f = cursor.blockFormat();
                f.setIndent(0);
                cursor.setBlockFormat(f);
            }
        },
        {}, true);
    m_bullets->setCheckable(true);
    formatMenu->addSeparator();
    m_richAction = add(
        formatMenu, QStringLiteral("&Rich text format"), [this](bool on) { setRich(on); }, {},
        false);
    m_richAction->setCheckable(true);
    add(
        formatMenu, QStringLiteral("Alle opmaak verwijderen ..."),
        [this] {
            // Rebuilding from plain text drops all formatting but leaves m_rich as it is.
            const QString text = m_edit->toPlainText();
            m_edit->setPlainText(text);
            m_edit->document()->setModified(true);
        },
        {}, false);
    // Keeps the tool states in step with the format at the cursor. The size box only follows
    // formats that carry an explicit size.
    connect(m_edit, &QTextEdit::currentCharFormatChanged, this, [this](const QTextCharFormat& f) {
        m_bold->setChecked(f.fontWeight() >= QFont::DemiBold);
        m_italic->setChecked(f.fontItalic());
        m_underline->setChecked(f.fontUnderline());
        m_bullets->setChecked(m_edit->textCursor().currentList() != nullptr);
        if (f.fontPointSize() > 0)
            m_size->setCurrentText(QString::number(int(f.fontPointSize())));
    });
}

// Any formatting turns RTF on first. The change goes both into the selection and into the format
// for newly typed text.
void TEditMemo::applyCharFormat(const std::function<void(QTextCharFormat&)>& change)
{
    if (!m_rich)
        setRich(true);
    QTextCharFormat f;
    change(f);
    QTextCursor cursor = m_edit->textCursor();
    cursor.mergeCharFormat(f);
    m_edit->mergeCurrentCharFormat(f);
}

// Switching off rebuilds the document from its plain text, which drops all formatting and, through
// setPlainText, the undo history.
void TEditMemo::setRich(bool rich)
{
    if (rich == m_rich)
        return;
    m_rich = rich;
    m_richAction->setChecked(rich);
    if (!rich) {
        // Plain text keeps the characters only.
        const QString text = m_edit->toPlainText();
        m_edit->setPlainText(text);
    }
    // Marked changed in both directions so that saveMemo writes the memo in its new format.
    m_edit->document()->setModified(true);
}

void TEditMemo::loadBytes(const QByteArray& bytes, bool rich)
{
    // The RTF check covers rich content whose caller said plain, such as a .txt file holding RTF.
    m_rich = rich || rtf::looksLikeRtf(bytes);
    m_richAction->setChecked(m_rich);
    if (m_rich)
        rtfdocument::toTextDocument(rtf::read(bytes), *m_edit->document());
    else
        m_edit->setPlainText(memofile::decodePlainText(bytes));
    m_edit->document()->setModified(false);
}

// Returns without change when the currently bound memo has unsaved edits and the user cancels.
// State 0 means the field has no side file and gives an empty plain memo. A path that is empty or
// cannot be read shows a warning and leaves the memo empty.
void TEditMemo::openform(AddressFile& file, const QString& path, MessageAsker& ask, int recordIndex,
                         int field, bool readOnly)
{
    if (m_at.file && !CheckModified())
        return;
    m_at = SideFileTarget{&file, path, &ask, recordIndex, field, readOnly};
    m_openedFrom.clear();
    m_edit->setReadOnly(readOnly);
    m_tools->setVisible(!readOnly);
    updateCaption();
    const SideFiles side(file, path);
    const int state = side.state(recordIndex, field);
    m_edit->clear();
    m_rich = false;
    m_richAction->setChecked(false);
    if (state != 0) {
        const QString name = side.path(recordIndex, field);
        bool ok = false;
        const QByteArray bytes = name.isEmpty() ? QByteArray() : readAll(name, &ok);
        if (!ok) {
            ask.ask(makeMessageRequest(QStringLiteral("Memo"),
                                       QStringLiteral("Tekstbestand niet gevonden!\r\r") +
                                           side.nameFor(recordIndex, field, state),
                                       messageoption::kWarning, -1, 15000, MessageResult::Yes));
        } else {
            // The kRichMemo state forces RTF even if the bytes do not look like RTF.
            loadBytes(bytes, state == sidefile::kRichMemo);
        }
    }
    // A freshly opened memo counts as unchanged, so closing it straight away asks nothing.
    m_edit->document()->setModified(false);
    show();
    raise();
}

void TEditMemo::updateCaption()
{
    if (!m_at.file)
        return;
    setWindowTitle(QStringLiteral("Memo: ") + m_at.file->plainFieldName(m_at.field) +
                   (m_at.readOnly ? QStringLiteral(" [alleen lezen]") : QString()));
}

// Returns true when the caller may go on. With no binding, read-only or no change there is nothing
// to ask. First-flag bit 0x20 on the field saves without asking. Yes saves, No drops the changes,
// and Cancel returns false.
bool TEditMemo::CheckModified()
{
    if (!m_at.file || m_at.readOnly || !m_edit->document()->isModified())
        return true;
    const bool automatic =
        m_at.file->fields.isValid(m_at.field) && (m_at.file->fields.at(m_at.field).flags1() & 0x20);
    if (automatic)
        return saveMemo();
    const MessageAnswer answer = m_at.ask->ask(makeMessageRequest(
        QStringLiteral("Memo"),
        QStringLiteral("Wijzigingen in de memo zijn niet bewaard, Bewaren ?"),
        messageoption::kYesNo | messageoption::kCancel | messageoption::kQuestion));
    if (answer.result == MessageResult::Cancel)
        return false;
    if (answer.result == MessageResult::Yes)
        return saveMemo();
    m_edit->document()->setModified(false);
    return true;
}

// Without a file, later CheckModified and saveMemo calls do nothing until openform binds again.
void TEditMemo::releaseFile()
{
    m_at.file = nullptr;
    m_at.ask = nullptr;
    m_edit->document()->setModified(false);
    hide();
}

// Fails without a binding, when read-only or when the record is gone. An empty memo detaches the
// side file; otherwise it is stored as RTF or plain text according to m_rich. A failed store shows
// a message and returns false.
bool TEditMemo::saveMemo()
{
    if (!m_at.file || m_at.readOnly || !m_at.file->records.isRecord(m_at.record))
        return false;
    // A memo the user did not change stays byte for byte as it is.
    if (!m_edit->document()->isModified() && m_openedFrom.isEmpty())
        return true;
    SideFiles side(*m_at.file, m_at.path);
    if (m_edit->document()->isEmpty() || m_edit->toPlainText().isEmpty()) {
        side.detach(m_at.record, m_at.field);
    } else {
        const int state = m_rich ? sidefile::kRichMemo : sidefile::kPlainMemo;
        const QByteArray bytes =
            m_rich ? rtf::write(rtfdocument::fromTextDocument(*m_edit->document()))
                   : memofile::encodePlainText(m_edit->toPlainText());
        if (!side.store(m_at.record, m_at.field, state, bytes)) {
            ShowMessageCode(*m_at.ask, int(MessageCode::FileNotSavedNoAccess),
                            side.nameFor(m_at.record, m_at.field, state));
            return false;
        }
    }
    // m_openedFrom is cleared before asking, so the question whether to delete the source file
    // comes only once. The default answer is No.
    if (!m_openedFrom.isEmpty()) {
        const QString opened = m_openedFrom;
        m_openedFrom.clear();
        const MessageAnswer answer = m_at.ask->ask(makeMessageRequest(
            QStringLiteral("Memo"), QStringLiteral("Bronbestand verwijderen ?\r\r") + opened,
            messageoption::kYesNo | messageoption::kQuestion, -1, 0, MessageResult::No));
        if (answer.result == MessageResult::Yes)
            QFile::remove(opened);
    }
    m_edit->document()->setModified(false);
    Q_EMIT memoSaved(m_at.record, m_at.field);
    return true;
}

// The dialog starts in the folder of the bound file. An .rtf name forces RTF, and other files are
// checked by their bytes.
void TEditMemo::openFromFile()
{
    const QString name = QFileDialog::getOpenFileName(
        this, QStringLiteral("Open bestand, ") + windowTitle(), QFileInfo(m_at.path).absolutePath(),
        QStringLiteral("Tekst (*.txt *.rtf *.lxm *.cfg *.prn *.TXT *.RTF);;Alle bestanden (*)"));
    if (name.isEmpty())
        return;
    bool ok = false;
    const QByteArray bytes = readAll(name, &ok);
    if (!ok)
        return;
    loadBytes(bytes, name.endsWith(QStringLiteral(".rtf"), Qt::CaseInsensitive));
    // Remembering the source and marking the memo changed makes the next save store it even if
    // nothing is edited.
    m_openedFrom = name;
    m_edit->document()->setModified(true);
}

// Exports a copy without touching the binding or the changed state. The chosen filter picks RTF or
// plain text, whatever m_rich is.
void TEditMemo::saveAs()
{
    QString filter;
    const QString name = QFileDialog::getSaveFileName(
        this, QStringLiteral("Opslaan als"), QFileInfo(m_at.path).absolutePath(),
        QStringLiteral("Rich text (*.rtf);;Tekst (*.txt)"), &filter);
    if (name.isEmpty())
        return;
    const bool rich = filter.startsWith(QStringLiteral("Rich"));
    const QByteArray bytes = rich ? rtf::write(rtfdocument::fromTextDocument(*m_edit->document()))
                                  : memofile::encodePlainText(m_edit->toPlainText());
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves an existing file as it was.
    QSaveFile out(name);
    if (out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size() && out.commit())
        return;
    ShowMessageCode(*m_at.ask, int(MessageCode::FileNotSavedNoAccess), name);
}

void TEditMemo::showInformation()
{
    QString text;
    // A file opened but not yet saved is reported first, since the memo does not hold its text
    // yet.
    if (!m_openedFrom.isEmpty()) {
        const QFileInfo info(m_openedFrom);
        text = QStringLiteral("***  Bestand nog niet opgeslagen! ***\rBestandsnaam (origineel): ") +
               info.fileName() + QStringLiteral("\rLocatie:\r") + info.absolutePath();
    } else if (m_at.file) {
        const QString name = SideFiles(*m_at.file, m_at.path).path(m_at.record, m_at.field);
        if (!name.isEmpty()) {
            const QFileInfo info(name);
            text = QStringLiteral("Bestandsnaam: ") + info.fileName() +
                   QStringLiteral("\rLocatie:\r") + info.absolutePath();
        }
    }
    if (text.isEmpty())
        text = QStringLiteral("Geen informatie beschikbaar.");
    // Without a message asker, nothing is shown.
    if (m_at.ask)
        m_at.ask->ask(makeMessageRequest(QStringLiteral("Informatie"), text, 0));
}

void TEditMemo::closeEvent(QCloseEvent* event)
{
    // Closing is refused when the user cancels or the save fails, so no edits are lost.
    if (!CheckModified()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}
