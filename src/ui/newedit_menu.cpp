// The edit screen's field context menu, case changes, the master record (F6), the grid cell
// of the current field (Ctrl+F7), the screenshot (F11) and the remembered window size.
#include "newedit.h"

#include "core/linkkind.h"
#include "links/openlink.h"
#include "newedit_p.h"

#include "core/addressfile.h"
#include "core/messageasker.h"
#include "core/messagecatalogue.h"
#include "edit/recordedit.h"
#include "recordgrid.h"
#include "recordgridmodel.h"
#include "storage/programsettings.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QTabWidget>
#include <QTableView>
#include <QTextBlock>
#include <QTextDocument>
#include <QToolBar>

#include <algorithm>
#include <functional>

using namespace neweditdetail;

namespace {

// Installation setting holding the edit screen's size: width;height;pixels per inch.
const QString kEditSizeSetting = QStringLiteral("EditSize");

// Context menu modes (low 7 bits of the mode) that offer the case items.
constexpr int kCaseMode = 2;
// Mode 4 offers the case items even on a field whose type forces case. Modes 2 and 3 offer them
// only when the type does not.
constexpr int kCaseModeAlways = 4;
// When this bit is set in the mode, the Filter item is disabled. It is masked off before the mode
// is compared.
constexpr int kNoFilterBit = 0x80;

// Passed as a plain int. Any value other than ToUpper or ToLower takes the word-capitalising
// branch.
enum CaseChange
{
    ToUpper = 0,
    ToLower = 1,
    WordsUpper = 2,
};

// Per character, so that the length (and with it the selection) stays as it was.
QString changedCase(const QString& text, int change)
{
    // Each QChar is changed in place, so the length matches the input. For example, "jAN de VRIES"
    // with WordsUpper gives "Jan De Vries", because the space resets start and every later letter
    // in a word is lowered.
    QString out = text;
    bool start = true;
    for (QChar& c : out) {
        switch (change) {
        case ToUpper:
            c = c.toUpper();
            break;
        case ToLower:
            c = c.toLower();
            break;
        default:
            if (c.isLetter()) {
                c = start ? c.toUpper() : c.toLower();
                start = false;
            } else {
                // "2de" and "o'neill" are one word each.
                start = !(c.isDigit() || c == u'\'');
            }
            break;
        }
    }
    return out;
}

// Whether the field's type fixes the case of what is typed.
bool forcesCase(const FieldDef& d)
{
    // Used only to withhold the case items unless the menu mode is kCaseModeAlways.
    const int type = d.type();
    return type == 15 || type == 64 || type == 37 || (type == 38 && (d.flags1() & 0x20));
}

// The text widget of a control: its line edit or memo (a combo box's edit line included).
QWidget* textWidgetOf(TMyComponent* control)
{
    // Returns null for a missing control or instance. For a combo box without an edit line it also
    // gives null, and for other widgets it gives the first QLineEdit found among their
    // descendants, which may be null.
    if (!control || !control->instance())
        return nullptr;
    QWidget* w = control->instance();
    if (qobject_cast<QLineEdit*>(w) || qobject_cast<QPlainTextEdit*>(w))
        return w;
    if (auto* combo = qobject_cast<QComboBox*>(w))
        return combo->lineEdit();
    return w->findChild<QLineEdit*>();
}

} // namespace

// A widget inside a control, such as a combo box's edit line, also maps to that control. The first
// match in m_controls order is returned.
TMyComponent* TNewEdit::controlOf(const QWidget* widget) const
{
    for (TMyComponent* c : m_controls)
        if (QWidget* w = c->instance(); w && (w == widget || w->isAncestorOf(widget)))
            return c;
    return nullptr;
}

// The listed field types get kCaseMode, everything else 0, and an invalid field 0 too. The
// no-filter bit is never set here.
int TNewEdit::popupModeOf(int field) const
{
    if (!m_file || !m_file->fields.isValid(field))
        return 0;
    switch (m_file->fields.at(field).type()) {
    case 0:
    case 7:
    case 15:
    case 37:
    case 38:
    case 64:
        return kCaseMode;
    default:
        return 0;
    }
}

bool TNewEdit::showFieldMenu(QWidget* target, const QPoint& globalPos)
{
    if (MoveON || !m_file)
        return false;
    TMyComponent* control = controlOf(target);
    // Returns true only when a menu was shown. Fields numbered 0 or below get none.
    if (!control || control->FKolnr() <= 0)
        return false;
    SetPopupMenu(control->FKolnr(), popupModeOf(control->FKolnr()));
    m_popup->popup(globalPos);
    return true;
}

// Rebuilds the menu from scratch on each call, creating it on first use. Enabled states are taken
// once, while building; with no file, control or valid field, the menu stays empty.
void TNewEdit::SetPopupMenu(int Kolnr, int Mode)
{
    if (!m_popup)
        m_popup = new QMenu(this);
    m_popup->clear();
    TMyComponent* control = FindControl(Kolnr);
    if (!m_file || !control || !m_file->fields.isValid(Kolnr))
        return;
    QWidget* text = textWidgetOf(control);
    auto* line = qobject_cast<QLineEdit*>(text);
    auto* memo = qobject_cast<QPlainTextEdit*>(text);
    const bool writable = text && !control->IsReadOnly();
    const bool selected =
        (line && line->hasSelectedText()) || (memo && memo->textCursor().hasSelection());
    // The widget's own undo counts only on a writable field. The editor's undo list counts only
    // while FBewerken is true.
    const bool ownUndo = writable && ((line && line->isUndoAvailable()) ||
                                      (memo && memo->document()->isUndoAvailable()));
    const bool listUndo = FBewerken && m_editor && !m_editor->undo().isEmpty();

    // The actions look the control up again: a command may have rebuilt the screen.
    auto onText = [this, Kolnr](auto&& lineAction, auto&& memoAction) {
        return [this, Kolnr, lineAction, memoAction] {
            QWidget* w = textWidgetOf(FindControl(Kolnr));
            if (auto* l = qobject_cast<QLineEdit*>(w))
                lineAction(l);
            else if (auto* m = qobject_cast<QPlainTextEdit*>(w))
                memoAction(m);
        };
    };
    // With this as the connection's context, the slot is dropped if the screen is destroyed.
    auto add = [this](const QString& caption, bool enabled, auto&& slot) {
        QAction* a = m_popup->addAction(caption);
        a->setEnabled(enabled);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };

    // At trigger time the widget's own undo is preferred. The screen's Undo command is the
    // fallback.
    add(QStringLiteral("Ongedaan maken"), ownUndo || listUndo, [this, Kolnr] {
        QWidget* w = textWidgetOf(FindControl(Kolnr));
        auto* l = qobject_cast<QLineEdit*>(w);
        auto* m = qobject_cast<QPlainTextEdit*>(w);
        if (l && l->isUndoAvailable() && !l->isReadOnly())
            l->undo();
        else if (m && m->document()->isUndoAvailable() && !m->isReadOnly())
            m->undo();
        else
            runCommand(Command::Undo);
    });
    m_popup->addSeparator();
    add(QStringLiteral("Knippen"), writable && selected,
        onText([](QLineEdit* l) { l->cut(); }, [](QPlainTextEdit* m) { m->cut(); }));
    add(QStringLiteral("Kopiëren"), selected,
        onText([](QLineEdit* l) { l->copy(); }, [](QPlainTextEdit* m) { m->copy(); }));
    const QClipboard* clipboard = QApplication::clipboard();
    // Paste is enabled only if the clipboard held text when the menu was built.
    add(QStringLiteral("Plakken"), writable && clipboard && !clipboard->text().isEmpty(),
        onText([](QLineEdit* l) { l->paste(); }, [](QPlainTextEdit* m) { m->paste(); }));
    add(QStringLiteral("Verwijderen"), writable && selected,
        onText([](QLineEdit* l) { l->del(); },
               [](QPlainTextEdit* m) { m->textCursor().removeSelectedText(); }));
    m_popup->addSeparator();
    add(QStringLiteral("Alles selecteren"), text != nullptr,
        onText([](QLineEdit* l) { l->selectAll(); }, [](QPlainTextEdit* m) { m->selectAll(); }));
    // The text is captured at build time, so the link item opens what the field showed when the
    // menu appeared.
    const QString shown = line ? line->text() : memo ? memo->toPlainText() : QString();
    if (FBewerken && (LinkKind(shown).isLink() || isFileField(*m_file, Kolnr))) {
        m_popup->addSeparator();
        add(QStringLiteral("Internet / Open Bestand"), true, [this, Kolnr, shown] {
            Q_EMIT openLinkRequested(Rij, Kolnr, openflags::kOpen, shown);
        });
    }

    // For example, a mode of 0x82 gives mode 2 with Filter disabled, and the case items appear
    // only if forcesCase is false.
    const int mode = Mode & 0x7F;
    const FieldDef& d = m_file->fields.at(Kolnr);
    if (mode >= kCaseMode && mode <= kCaseModeAlways &&
        (mode == kCaseModeAlways || !forcesCase(d))) {
        m_popup->addSeparator();
        // Captures add by reference; it is called only inside this block, while add still exists.
        auto caseItem = [&](const QString& caption, int change) {
            add(caption, writable,
                [this, Kolnr, change] { ChangeCase(textWidgetOf(FindControl(Kolnr)), change); });
        };
        caseItem(QStringLiteral("Kleine letters A>a"), ToLower);
        caseItem(QStringLiteral("Hoofdletters a>A"), ToUpper);
        caseItem(QStringLiteral("Woorden Met Hoofdletter"), WordsUpper);
    }
    if (auto* edit = qobject_cast<TMyMaskEdit*>(control); edit && edit->hasCurrentTimeButton()) {
        m_popup->addSeparator();
        add(QStringLiteral("Huidige Tijd"), !control->IsReadOnly(), [this, Kolnr] {
            if (auto* e = qobject_cast<TMyMaskEdit*>(FindControl(Kolnr)))
                e->fillCurrentTime();
        });
    }

    if (FBewerken && control->hasHistory()) {
        m_popup->addSeparator();
        add(QStringLiteral("Historie"), true, [this, Kolnr] {
            if (TMyComponent* c = FindControl(Kolnr))
                c->ShowHistory();
        });
    }

    m_popup->addSeparator();
    // Outside FBewerken this runs the query filter instead. In editing, the pending value is
    // committed first, and the filter value is printed from the record CalcMRec returns for Rij
    // and the field.
    add(QStringLiteral("Filter"), !(Mode & kNoFilterBit) && !MoveON, [this, Kolnr] {
        if (!FBewerken) {
            runCommand(Command::QueryFilter);
            return;
        }
        commit();
        // The commit may change the records, so Rij is checked again before it is used.
        if (!m_file || !m_file->records.isRecord(Rij))
            return;
        const int holder = m_file->recordNummer.CalcMRec(*m_file, Rij, Kolnr);
        Q_EMIT filterOnValueRequested(Kolnr, m_file->records.RecordAt(holder).PrintStr(Kolnr));
    });
}

// Changes the case of the selection, or of the whole text when nothing is selected, in a writable
// line edit or memo. It then commits through MyOnExit and puts the selection or cursor back.
void TNewEdit::ChangeCase(QWidget* M1, int Upper)
{
    TMyComponent* control = M1 ? controlOf(M1) : nullptr;
    if (!control || control->IsReadOnly())
        return;
    // Committing shows the stored value again, which drops the selection: it is put back
    // afterwards.
    std::function<void()> restore;
    if (auto* line = qobject_cast<QLineEdit*>(M1)) {
        if (line->isReadOnly())
            return;
        const bool hadSelection = line->hasSelectedText();
        const int cursor = line->cursorPosition();
        // With "abc def", no selection and the cursor at 3, the whole text (0, 7) is replaced and
        // the cursor returns to 3 afterwards.
        const int start = hadSelection ? line->selectionStart() : 0;
        const int length =
            hadSelection ? int(line->selectedText().size()) : int(line->text().size());
        const QString text = line->text();
        line->setSelection(start, length);
        // insert() keeps the edit's own undo step.
        line->insert(changedCase(text.mid(start, length), Upper));
        // Guarded by QPointer, so the restore does nothing if the commit destroyed the edit.
        restore = [line = QPointer<QLineEdit>(line), hadSelection, start, length, cursor] {
            if (!line)
                return;
            if (hadSelection)
                line->setSelection(start, length);
            else
                line->setCursorPosition(cursor);
        };
    } else if (auto* memo = qobject_cast<QPlainTextEdit*>(M1)) {
        if (memo->isReadOnly())
            return;
        QTextCursor cursor = memo->textCursor();
        const int anchor = cursor.anchor();
        const int position = cursor.position();
        if (!cursor.hasSelection())
            cursor.select(QTextCursor::Document);
        cursor.insertText(changedCase(cursor.selectedText(), Upper));
        restore = [memo = QPointer<QPlainTextEdit>(memo), anchor, position] {
            if (!memo)
                return;
            QTextCursor c = memo->textCursor();
            // characterCount includes the document's closing paragraph separator, so the last
            // valid cursor position is one less. The clamp keeps both ends valid if the committed
            // text came back shorter.
            const int last = memo->document()->characterCount() - 1;
            c.setPosition(std::clamp(anchor, 0, last));
            c.setPosition(std::clamp(position, 0, last), QTextCursor::KeepAnchor);
            memo->setTextCursor(c);
        };
    } else {
        return;
    }
    (void)control->MyOnExit();
    restore();
}

bool TNewEdit::goToMasterRecord()
{
    if (!m_open || !FBewerken || !m_file || !m_file->records.isRecord(Rij))
        return false;
    const TGegevens& rec = m_file->records.RecordAt(Rij);
    // A link string is read only when StrMaster is positive and the record has the master link
    // flag.
    const QString link = rec.StrMaster > 0 && (rec.attr & TGegevens::kHasMasterLink)
                             ? rec.GetStrNummer()
                             : QString();
    bool ok = false;
    // The link must start with '$', followed by up to eight hex digits. "$0000001A" gives ID 26,
    // while non-hex text leaves ok false and master at -1.
    const qint32 id = link.startsWith(u'$') ? qint32(link.mid(1, 8).toUInt(&ok, 16)) : 0;
    const int master = ok ? m_file->records.IndexOfRecordID(id) : -1;
    // A master the filter hides has no grid row to move to.
    if (!m_file->records.isRecord(master) || master == Rij || (m_grid && rowOfIndex(master) <= 0)) {
        QApplication::beep();
        return false;
    }
    // The current field is committed before the record changes.
    commit();
    showRecord(master);
    FocusVeld(0);
    return true;
}

void TNewEdit::selectGridCell()
{
    if (!m_open || !m_grid || !m_grid->view() || !m_file)
        return;
    const int field = CurKol;
    // Beeps when the field has no grid column or Rij has no row above 0.
    const int column = m_grid->gridModel()->columns().columnOf(field);
    const int row = rowOfIndex(Rij);
    if (column < 0 || row <= 0) {
        QApplication::beep();
        return;
    }
    commit();
    // m_moving is true only while the grid moves to the cell.
    m_moving = true;
    m_grid->setCurrentField(row, field);
    m_moving = false;
}

QImage TNewEdit::formImage()
{
    QWidget* contents = ActiveScrollBox()->widget();
    // The whole form, also the part scrolled out of sight; the window's own colours stay
    // out so that the image has a white background.
    const QSize size = contents->size().boundedTo(QSize(8000, 8000));
    // An empty form still yields a 1 by 1 white image instead of a null one.
    QImage image(size.isEmpty() ? QSize(1, 1) : size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    contents->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

void TNewEdit::screenshot()
{
    if (!m_open || !FBewerken || !m_asker)
        return;
    // Printing the form is not available yet: the choice is shown but cannot be taken.
    const MessageAnswer answer = m_asker->ask(makeMessageRequest(
        QStringLiteral("Bewerken"), QStringLiteral("Schermafdruk;Naar klembord\rNaar printer"),
        messageoption::kChoice | messageoption::kCancel | messageoption::kSecondChoiceDisabled, -1,
        0, MessageResult::Yes));
    // Goes on only with Yes and the first choice (radio 0); the second choice cannot be taken.
    if (answer.result != MessageResult::Yes || answer.radio > 0)
        return;
    // Committing first makes the image show the stored values.
    commit();
    if (QClipboard* clipboard = QApplication::clipboard())
        clipboard->setImage(formImage());
}

void TNewEdit::rememberSize()
{
    // A minimized, maximized or full-screen window is skipped, so the normal size is what gets
    // remembered.
    if (!m_open || isMinimized() || isMaximized() || isFullScreen())
        return;
    m_savedSize = size();
    m_savedDpi = logicalDpiY();
    // Stored as width;height;DPI, for example "900;650;96".
    if (m_settings)
        m_settings->SchrijfString(kEditSizeSetting, QStringLiteral("%1;%2;%3")
                                                        .arg(m_savedSize.width())
                                                        .arg(m_savedSize.height())
                                                        .arg(m_savedDpi));
}

bool TNewEdit::restoreSize()
{
    // The setting is read only while no size is held in memory. A malformed setting, or a width or
    // height outside 1 to 99999, leaves the size invalid and the function returns false.
    if (!m_savedSize.isValid() && m_settings) {
        const QStringList parts = m_settings->LeesString(kEditSizeSetting).split(u';');
        bool okW = false, okH = false, okD = false;
        const int w = parts.value(0).toInt(&okW);
        const int h = parts.value(1).toInt(&okH);
        const int dpi = parts.value(2).toInt(&okD);
        if (okW && okH && w > 0 && h > 0 && w < 100000 && h < 100000) {
            m_savedSize = QSize(w, h);
            // A missing or non-positive DPI is stored as 0, which turns off the scaling below.
            m_savedDpi = okD && dpi > 0 ? dpi : 0;
        }
    }
    if (!m_savedSize.isValid())
        return false;
    QSize size = m_savedSize;
    const int dpi = logicalDpiY();
    // For example, 900 by 600 saved at 96 DPI becomes 1350 by 900 at 144 DPI.
    if (m_savedDpi > 0 && dpi > 0 && dpi != m_savedDpi)
        size = QSize(qRound(size.width() * double(dpi) / m_savedDpi),
                     qRound(size.height() * double(dpi) / m_savedDpi));
    // A size from a larger monitor is limited to this one.
    if (const QScreen* screen = this->screen())
        size = size.boundedTo(screen->availableGeometry().size());
    // Never smaller than 100 by 60, even after bounding to the screen.
    resize(size.expandedTo(QSize(100, 60)));
    return true;
}

bool TNewEdit::captionClicked(QObject* watched, QMouseEvent* event)
{
    // A click on the caption of a field that holds a link or names files opens it: the left
    // button at once, the right button through the file dialog.
    auto* label = qobject_cast<QLabel*>(watched);
    if (!label)
        return false;
    // The first control whose caption is this label decides the result. A field that is neither a
    // link nor a file field returns false.
    for (TMyComponent* c : m_controls) {
        if (c->caption() != label || c->FKolnr() <= 0)
            continue;
        QWidget* w = textWidgetOf(c);
        auto* line = qobject_cast<QLineEdit*>(w);
        auto* memo = qobject_cast<QPlainTextEdit*>(w);
        const QString text = line ? line->text() : memo ? memo->toPlainText() : QString();
        if (!LinkKind(text).isLink() && !isFileField(*m_file, c->FKolnr()))
            return false;
        const bool left = event->button() == Qt::LeftButton;
        // The left button passes kOpen; any other button passes 0.
        Q_EMIT openLinkRequested(Rij, c->FKolnr(), left ? openflags::kOpen : 0, text);
        return true;
    }
    return false;
}

void TNewEdit::openFocusedLink()
{
    QWidget* focus = QApplication::focusWidget();
    // Looks for the control whose text widget is, or contains, the focused widget. When there is
    // none, or its text is neither a link nor a file field, the result is a beep.
    for (TMyComponent* c : m_controls) {
        QWidget* w = textWidgetOf(c);
        if (!w || !focus || c->FKolnr() <= 0 || (w != focus && !w->isAncestorOf(focus)))
            continue;
        auto* line = qobject_cast<QLineEdit*>(w);
        auto* memo = qobject_cast<QPlainTextEdit*>(w);
        const QString text = line ? line->text() : memo ? memo->toPlainText() : QString();
        if (!LinkKind(text).isLink() && !isFileField(*m_file, c->FKolnr()))
            break;
        // The field is committed before the link request goes out.
        commit();
        Q_EMIT openLinkRequested(Rij, c->FKolnr(), openflags::kOpen, text);
        return;
    }
    QApplication::beep();
}
