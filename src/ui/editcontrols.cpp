/*
 * Implements the shared behaviour of the field controls on the edit screen, query form, grid and
 * placement views, plus helpers for choice lists, colour names and captions. makeFieldControl
 * picks a control class from the field's type and flags, then SetKolnr binds the control to the
 * field and mode: it places the widget and caption, works out whether the field is read-only and
 * loads the shown record's text. Leaving the control by focus loss, or dropping files on it, runs
 * MyOnExit, which commits only changed text through the host's RecordEditor and reloads the stored
 * value; a refusal the editor did not show itself is shown through the host's MessageAsker.
 * Positions and caption placement are read from the field definition and written back to it.
 */
#include "editcontrols.h"

#include "core/addressfile.h"
#include "core/messageasker.h"
#include "edit/recordedit.h"
#include "editcontrols_p.h"
#include "recordgridmodel.h"
#include "search/formulavalues.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPalette>
#include <QTimer>
#include <algorithm>

using namespace editcontrols;

namespace editcontrols {

// These types take no typing outside the query form (see CanEdit and SetKolnr). On the query form
// their criterion is kept in option "SRC" under the field key instead of in the query record.
bool isAutomaticType(int type)
{
    return type == 35 || type == 36 || type == 55 || type == 56 || type == 40 || type == 41;
}

bool isLogicType(int type)
{
    return (type >= 1 && type <= 6) || type == 99;
}

// Reads the choices of `field` from the options under tag "K<key>!", in FindNext order; `position`
// carries the search on from one call to the next. Each value is split on ";". The first part is
// the text. The second part is added to the text unless bit 0x02 of the DisplayOff byte is set,
// and becomes the hint when there is no third part and bit 0x04 is set. A third part is always the
// hint. An invalid field gives an empty list.
std::vector<ChoiceItem> choiceItems(const AddressFile& file, int field, bool withHidden)
{
    std::vector<ChoiceItem> items;
    if (!file.fields.isValid(field))
        return items;
    const FieldDef& d = file.fields.at(field);
    const QString tag = QStringLiteral("K%1!").arg(d.key());
    const quint8 listOptions = d.u8(FieldDef::DisplayOff);
    int position = -1;
    for (int id = file.options.FindNext(tag, position); id >= 0;
         id = file.options.FindNext(tag, position)) {
        QString value = file.options.value(tag, id);
        ChoiceItem item;
        item.id = id;
        // Two blanks in front of the first ";" (or at the end) hide a choice.
        const qsizetype semi = value.indexOf(u';');
        const qsizetype end = semi < 0 ? value.size() : semi;
        // For "Apple  ;3", semi is 7, the blanks at positions 5 and 6 are removed, and the item is
        // hidden with value "Apple;3".
        if (end >= 2 && value.mid(end - 2, 2) == QStringLiteral("  ")) {
            item.hidden = true;
            value.remove(end - 2, 2);
        }
        const QStringList parts = value.split(u';');
        item.text = parts.value(0);
        if (parts.size() > 1 && !(listOptions & 0x02))
            item.text += u';' + parts.value(1); // a second part that is neither number nor hint
        if (parts.size() > 2)
            item.hint = parts.value(2);
        else if (parts.size() > 1 && (listOptions & 0x04))
            item.hint = parts.value(1);
        if (withHidden || !item.hidden)
            items.push_back(item);
    }
    // With this flag the choices are sorted by locale text. stable_sort keeps the options order
    // for equal texts, and any stored display order is ignored.
    if (d.flags1() & kUniqueOrSorted) {
        std::stable_sort(items.begin(), items.end(), [](const ChoiceItem& a, const ChoiceItem& b) {
            return QString::localeAwareCompare(a.text, b.text) < 0;
        });
        return items;
    }
    // Otherwise a display order may be stored under "sK<key>!" as choice ids separated by ";"; it
    // is used only when it has exactly value32 entries.
    const QStringList order =
        file.options.value(QLatin1Char('s') + tag, 0).split(u';', Qt::SkipEmptyParts);
    const qint32 count = d.value32();
    if (order.size() != count)
        return items; // a display order of the wrong length counts as absent
    std::vector<ChoiceItem> ordered;
    // Ids that match no item are dropped, and items missing from the order follow in options
    // order. With items 1, 2, 3, count 2 and order "3;1", the result is 3, 1, 2.
    for (const QString& n : order) {
        const int id = n.trimmed().toInt();
        const auto it = std::find_if(items.begin(), items.end(),
                                     [id](const ChoiceItem& i) { return i.id == id; });
        if (it != items.end())
            ordered.push_back(*it);
    }
    for (const ChoiceItem& i : items)
        if (std::none_of(ordered.begin(), ordered.end(),
                         [&](const ChoiceItem& o) { return o.id == i.id; }))
            ordered.push_back(i);
    return ordered;
}

// Accepts a name from the table (case is ignored), a "$"-prefixed hexadecimal number or a decimal
// number, with surrounding blanks ignored. Empty or unparsable text gives an invalid QColor.
QColor colourFromName(const QString& name)
{
    const QString n = name.trimmed();
    if (n.isEmpty())
        return {};
    static const struct
    {
        const char* name;
        quint32 rgb;
    } named[] = {
        {"clBlack", 0x000000}, {"clMaroon", 0x800000},     {"clGreen", 0x008000},
        {"clOlive", 0x808000}, {"clNavy", 0x000080},       {"clPurple", 0x800080},
        {"clTeal", 0x008080},  {"clGray", 0x808080},       {"clSilver", 0xC0C0C0},
        {"clRed", 0xFF0000},   {"clLime", 0x00FF00},       {"clYellow", 0xFFFF00},
        {"clBlue", 0x0000FF},  {"clFuchsia", 0xFF00FF},    {"clAqua", 0x00FFFF},
        {"clWhite", 0xFFFFFF}, {"clMoneyGreen", 0xC0DCC0}, {"clSkyBlue", 0xA6CAF0},
        {"clCream", 0xFFFBF0}, {"clMedGray", 0xA4A0A0},
    };
    for (const auto& c : named)
        if (n.compare(QLatin1String(c.name), Qt::CaseInsensitive) == 0)
            return QColor::fromRgb(c.rgb);
    bool ok = false;
    qint64 v = 0;
    if (n.startsWith(u'$'))
        v = n.mid(1).toLongLong(&ok, 16);
    else
        v = n.toLongLong(&ok, 10);
    if (!ok)
        return {};
    // The number is cut to 32 bits first, so "-1" and "$FFFFFFFF" reach colourFromStored as the
    // same value.
    return colourFromStored(qint32(quint32(v)));
}

QString plainCaption(QString caption)
{
    return AddressFile::withoutAccelerators(std::move(caption));
}

} // namespace editcontrols

namespace {

// Whether a refusal carries a message the edit path did not show itself.
bool refusalNotShown(const EditOutcome& out)
{
    return !out.messageShown && (!out.message.isEmpty() || !out.request.text.isEmpty());
}

} // namespace

TMyComponent::TMyComponent(EditHost& host, TMy_Ctrls kind, QObject* parent)
    : QObject(parent), m_host(host), XType(kind)
{}

TMyComponent::~TMyComponent()
{
    // A widget losing the focus while it is deleted must not commit through a half-gone
    // control.
    if (Instance)
        Instance->removeEventFilter(this);
    delete Instance.data();
    delete Tekst.data();
}

AddressFile* TMyComponent::file() const
{
    return m_host.hostFile();
}

const FieldDef* TMyComponent::def() const
{
    return mutableDef();
}

// Null when the host has no file or FKolnr is not a valid field; every caller checks for null.
FieldDef* TMyComponent::mutableDef() const
{
    AddressFile* f = file();
    const int field = FKolnr();
    return f && f->fields.isValid(field) ? &f->fields.at(field) : nullptr;
}

int TMyComponent::fieldType() const
{
    const FieldDef* d = def();
    return d ? d->type() : -1;
}

int TMyComponent::FKolnr() const
{
    return NrKol >= 1 && NrKol <= 100 ? NrKol : 0;
}

// The query form always works on record 0. Elsewhere CalcMRec may map the record to another one;
// SetKolnr and applyHint treat a result other than `r` as a linked field and show it read-only.
int TMyComponent::recordFor(int r) const
{
    const AddressFile* f = file();
    if (!f || isQuery())
        return 0;
    return f->recordNummer.CalcMRec(*f, r, FKolnr());
}

// A count below 1 measures one glyph. Without a widget, a default-constructed QFont is measured.
int TMyComponent::glyphWidth(const QString& glyph, int count) const
{
    const QFontMetrics fm(Instance ? Instance->font() : QFont());
    return fm.horizontalAdvance(glyph.repeated(std::max(count, 1)));
}

// A negative `k` keeps the current column and only changes the mode. Nothing happens for an
// invalid field or when setupInstance makes no widget. Grid mode skips parenting, positioning and
// the caption.
void TMyComponent::SetKolnr(int k, int mode)
{
    if (k >= 0)
        NrKol = k;
    FEdit = mode;
    const FieldDef* d = def();
    if (!d)
        return;
    setupInstance();
    if (!Instance)
        return;
    Instance->setProperty("kolnr", FKolnr());
    if (FEdit != editmode::kGrid) {
        QWidget* parent = m_host.parentFor(FKolnr());
        if (Instance->parentWidget() != parent) {
            Instance->setParent(parent);
            if (Tekst)
                Tekst->setParent(parent);
        }
        // A stored coordinate of 0 means "not placed": x falls back to kDefaultX, and y is
        // computed below.
        int x = d->u16(FieldDef::PosXOff);
        int y = d->u16(FieldDef::PosYOff);
        if (x == 0)
            x = kDefaultX;
        if (y == 0) {
            // Below the lowest control of the page, on the placement grid.
            const int textHeight = QFontMetrics(parent->font()).height();
            int lowest = 0;
            for (QObject* o : parent->children()) {
                auto* w = qobject_cast<QWidget*>(o);
                if (!w || w == Instance || w == Tekst || w->isWindow())
                    continue;
                lowest = std::max(lowest, w->y() + w->height() + textHeight);
            }
            // An empty page starts at kDefaultGrid. Otherwise the bottom of the lowest other
            // widget plus one text line is rounded to the nearest multiple of kDefaultGrid.
            y = lowest == 0 ? kDefaultGrid : snapToGrid(lowest, kDefaultGrid);
        }
        Instance->move(x, y);
        SetCaption(file()->fieldName(FKolnr()));
        // The query form's yes/no edits of Memo and picture fields sit right of their name.
        if (isQuery() && (d->type() == 10 || d->type() == 11)) {
            FTekstPositie = TTekstPositie::haLeft;
            placeCaption();
        } else {
            // SetTekstPositie also writes the clamped position back into the field definition.
            SetTekstPositie(TTekstPositie(std::min<int>(d->u8(FieldDef::CaptionPosOff), 4)));
        }
    }
    // Placement mode is always read-only. Edit and grid mode are read-only for protection mode 2,
    // the field's read-only flag, an automatic type, a linked record, the editor's refusal, or a
    // set type-99 field in the record. Other modes, such as the query form, stay editable.
    bool readOnly = FEdit == editmode::kPlacement;
    if (FEdit == editmode::kEdit || FEdit == editmode::kGrid) {
        const AddressFile* f = file();
        const int r = m_host.shownIndex();
        const int type = d->type();
        readOnly = f->header.protectionMode() == 2 || (d->flags2() & kReadOnly) ||
                   isAutomaticType(type) || recordFor(r) != r;
        if (!readOnly && f->records.isRecord(r)) {
            RecordEditor* editor = m_host.hostEditor();
            if (editor && editor->isFieldReadOnly(r, FKolnr()))
                readOnly = true;
            // A record switched to read-only keeps only its switch editable.
            for (int g = 1; g <= f->fieldCount() && !readOnly && type != 99; ++g)
                if (f->fields.at(g).type() == 99 && f->records.RecordAt(r).LogicValue(g) == 1)
                    readOnly = true;
        }
    }
    // SetReadOnly also refreshes the hint and the focus policy. Placement mode shows no value, so
    // the text is loaded only in the other modes.
    SetReadOnly(readOnly);
    if (FEdit != editmode::kPlacement)
        SetEditText(m_host.shownIndex());
    SetActiveMode(true);
}

// On the query form an automatic type shows its "SRC" criterion. Types 40 and 41 show
// formulaDisplay when the host has formulas. Every other case shows the record's PrintStr.
QString TMyComponent::valueText(int r) const
{
    const AddressFile* f = file();
    if (isQuery() && isAutomaticType(fieldType()))
        return f->options.value(QStringLiteral("SRC"), def()->key());
    const int type = fieldType();
    if ((type == 40 || type == 41) && m_host.hostFormulas())
        return m_host.hostFormulas()->formulaDisplay(f->records.RecordAt(r), FKolnr());
    return f->records.RecordAt(r).PrintStr(FKolnr());
}

// The widget is filled with m_invullen cleared, and afterwards m_shownText holds the text as
// shown. MyOnExit and isBeingTyped compare against m_shownText to detect typing. A record out of
// range shows empty text.
void TMyComponent::SetEditText(int r)
{
    const AddressFile* f = file();
    if (!f || !def() || !Instance)
        return;
    m_shownRecord = r;
    const int rec = recordFor(r);
    const QString text = (rec >= 0 && rec < f->records.count()) ? valueText(rec) : QString();
    m_invullen = false;
    showText(text);
    m_invullen = true;
    m_shownText = controlText();
}

// Returns true when there is nothing to store. m_committing blocks re-entry while commitText runs,
// for example when a message takes the focus. Otherwise the result of commitText is returned.
bool TMyComponent::MyOnExit()
{
    if (m_committing || !def() || !Instance || m_readOnly)
        return true;
    if (FEdit == editmode::kPlacement || FEdit == editmode::kDefaultValue)
        return true;
    if (Instance->isHidden() && FEdit != editmode::kGrid)
        return true;
    const QString now = controlText();
    if (now == m_shownText)
        return true;
    m_committing = true;
    const bool ok = commitText(now);
    m_committing = false;
    return ok;
}

// Only on the edit screen, for a visible, writable control with DropOK set, and only when the
// point lies inside the widget.
bool TMyComponent::AcceptDrop(const QPoint& globalPos) const
{
    if (!DropOK || m_readOnly || !Instance || !Instance->isVisible() || FEdit != editmode::kEdit)
        return false;
    return Instance->rect().contains(Instance->mapFromGlobal(globalPos));
}

bool TMyComponent::acceptsFileList() const
{
    return XType == TMy_Ctrls::My_Memo;
}

// Each dropped path becomes one line with native separators, or only its file name when the
// bare-names flag is set ("/tmp/a.txt" gives "a.txt"). The text is then committed at once, as if
// the field were left.
bool TMyComponent::DropText(const QStringList& files)
{
    const FieldDef* d = def();
    if (!d || files.isEmpty() || m_readOnly)
        return false;
    constexpr quint8 kBareFileNames = 0x40; // second flag byte of a file field
    QStringList names;
    for (const QString& name : files)
        names << QDir::toNativeSeparators(
            (d->flags2() & kBareFileNames) ? QFileInfo(name).fileName() : name);
    showText(names.join(u'\n'));
    return MyOnExit();
}

// Looks at query record 0. An automatic type has a criterion when its "SRC" option is non-empty,
// type 24 when its integer value is non-zero, and any other type when the field is not empty.
bool TMyComponent::hasCriterion() const
{
    const AddressFile* f = file();
    const FieldDef* d = def();
    if (!f || !d || f->records.count() == 0)
        return false;
    const int type = d->type();
    if (isAutomaticType(type))
        return !f->options.value(QStringLiteral("SRC"), d->key()).isEmpty();
    const TGegevens& query = f->records.RecordAt(0);
    if (type == 24)
        return query.VeldStr(FKolnr()).toInteger() != 0;
    return !query.VeldLeeg(FKolnr(), 0);
}

bool TMyComponent::commitText(const QString& text)
{
    AddressFile* f = file();
    FieldDef* d = mutableDef();
    if (!f || !d)
        return true;
    const int field = FKolnr();
    // The record shown when the control was filled is used, mapped through recordFor, so a commit
    // after the host moved on still hits the right record.
    const int shown = m_shownRecord >= 0 ? m_shownRecord : m_host.shownIndex();
    const int rec = recordFor(shown);
    const auto updateCriterion = [&] {
        const quint8 flags = d->flags1();
        d->setU8(FieldDef::Flags1Off,
                 hasCriterion() ? (flags | kCriterion) : (flags & quint8(~kCriterion)));
    };

    RecordEditor* editor = m_host.hostEditor();
    // Without an editor, or with the record out of range, the old value is shown again and false
    // is returned.
    if (!editor || rec < 0 || rec >= f->records.count()) {
        SetEditText(shown);
        return false;
    }
    const EditSource source = isQuery()                  ? EditSource::QueryForm
                              : FEdit == editmode::kGrid ? EditSource::Grid
                                                         : EditSource::EditScreen;
    const EditOutcome out = editor->commitText(rec, field, text, source);
    if (!out.stored) {
        // The edit path shows what it asks itself; a refusal it only words is shown here.
        MessageAsker* asker = m_host.hostAsker();
        if (asker && refusalNotShown(out)) {
            MessageRequest request = out.request;
            // A refusal that carries only a message text gets a title from the field name and Yes
            // as its default answer.
            if (request.text.isEmpty()) {
                request.title = QStringLiteral("Bewerken ") + plainCaption(f->fieldName(field));
                request.text = out.message;
                request.defaultResult = MessageResult::Yes;
            }
            asker->ask(request);
        }
        SetEditText(shown);
        if (FEdit == editmode::kEdit)
            keepFocusAfterRefusal();
        return false;
    }
    // On the query form, the criterion flag of the definition follows whether the query record now
    // holds a value, so clearing the text clears the flag.
    if (isQuery())
        updateCriterion();
    // The stored form may differ from what was typed (case, dates, numbers).
    SetEditText(shown);
    // The query form always notifies the host, even when the editor reports no change. goToIndex
    // is followed only outside the query form.
    if (out.changed || isQuery())
        m_host.valueCommitted(rec, field);
    if (out.changed && d->type() == 99 && !isQuery())
        m_host.recordReadOnlyChanged(rec);
    if (out.goToIndex >= 0 && !isQuery())
        m_host.goToRecord(out.goToIndex);
    return true;
}

void TMyComponent::keepFocusAfterRefusal()
{
    // The message took the focus, and leaving the field is what committed it: the field gets
    // the focus back, its text selected, so that the value can be typed again at once. This
    // runs once the message and the focus change that led here are over.
    QPointer<QWidget> w = Instance;
    // `w` is a guarded pointer, so a control deleted before the timer fires is skipped.
    QTimer::singleShot(0, this, [w] {
        if (!w || !w->isVisible())
            return;
        w->window()->activateWindow();
        w->setFocus(Qt::OtherFocusReason);
        if (auto* line = qobject_cast<QLineEdit*>(w.data()))
            line->selectAll();
        else if (auto* spin = qobject_cast<QAbstractSpinBox*>(w.data()))
            spin->selectAll();
    });
}

// The widget is not disabled here; only its text colour changes, and applyHint below limits it to
// click focus.
void TMyComponent::SetReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    if (Instance && FEdit != editmode::kPlacement) {
        // A field that takes no typing shows its value in the disabled text colour.
        QPalette pal = Instance->palette();
        // A default-constructed palette gives the application colours, so turning read-only off
        // undoes the earlier grey.
        const QPalette normal;
        pal.setColor(
            QPalette::Active, QPalette::Text,
            normal.color(readOnly ? QPalette::Disabled : QPalette::Active, QPalette::Text));
        pal.setColor(
            QPalette::Inactive, QPalette::Text,
            normal.color(readOnly ? QPalette::Disabled : QPalette::Inactive, QPalette::Text));
        Instance->setPalette(pal);
    }
    applyHint();
}

bool TMyComponent::IsReadOnly() const
{
    return m_readOnly;
}

bool TMyComponent::isBeingTyped() const
{
    return Instance && def() && !m_readOnly && controlText() != m_shownText;
}

bool TMyComponent::CanEdit() const
{
    return def() && !m_readOnly && (isQuery() || !isAutomaticType(fieldType()));
}

// The hint is chosen in this order: the read-only text (with the F6 note for a linked field); the
// query-form text for types 10 and 11; the field's own hint from part 4 of option "KID"; "Algemeen
// veld" for a global field on the edit screen; otherwise no hint.
void TMyComponent::applyHint()
{
    const AddressFile* f = file();
    const FieldDef* d = def();
    if (!Instance || !f || !d)
        return;
    static const QString bar = QStringLiteral("\u00A0|");
    const int r = m_shownRecord >= 0 ? m_shownRecord : m_host.shownIndex();
    const bool linked = !isQuery() && recordFor(r) != r;
    const QString own = f->options.part(QStringLiteral("KID"), d->key(), 4);
    if (m_readOnly && FEdit != editmode::kPlacement)
        m_hint = linked
                     ? QStringLiteral("Alleen lezen (Gekoppeld veld, F6 = Naar HoofdRecord)") + bar
                     : QStringLiteral("Alleen lezen") + bar;
    else if (isQuery() && (d->type() == 10 || d->type() == 11))
        m_hint = plainCaption(f->fieldName(FKolnr())) +
                 (d->type() == 10 ? QStringLiteral(" (Memo) bevat gegevens (J/N)|")
                                  : QStringLiteral(" (Grafisch) bevat afbeelding (J/N)|"));
    else if (!own.isEmpty())
        m_hint = own;
    else if (FEdit == editmode::kEdit && d->isGlobal())
        m_hint = QStringLiteral("Algemeen veld") + bar;
    else
        m_hint.clear();
    // The part before the bar is the short hint shown at the pointer.
    const qsizetype cut = m_hint.lastIndexOf(u'|');
    Instance->setToolTip(cut >= 0 ? m_hint.left(cut) : m_hint);
    // The first call stores the widget's own focus policy in "normalFocus", and later calls read
    // it back. Switching read-only on and off therefore keeps the original policy. A read-only
    // widget that takes focus at all gets click focus only, which drops it from the tab order.
    const Qt::FocusPolicy normal = Instance->property("normalFocus").isValid()
                                       ? Qt::FocusPolicy(Instance->property("normalFocus").toInt())
                                       : Instance->focusPolicy();
    Instance->setProperty("normalFocus", int(normal));
    Instance->setFocusPolicy(m_readOnly && normal != Qt::NoFocus ? Qt::ClickFocus : normal);
}

// The edit screen hides fields with the hidden flag, and the query form those with its
// query-hidden flag; other modes show all fields. In placement mode the caption of a hidden field
// is greyed instead of hidden.
void TMyComponent::SetActiveMode(bool show)
{
    const FieldDef* d = def();
    bool visible = show;
    if (d) {
        if (FEdit == editmode::kEdit)
            visible = visible && !(d->flags1() & kHidden);
        else if (FEdit == editmode::kQuery)
            visible = visible && !(d->u8(kQueryFlagsOff) & kQueryHidden);
    }
    if (Instance)
        Instance->setVisible(visible);
    if (Tekst) {
        Tekst->setVisible(visible && FTekstPositie != TTekstPositie::haNone &&
                          FEdit != editmode::kGrid);
        QPalette pal = Tekst->palette();
        const bool grey = FEdit == editmode::kPlacement && d && (d->flags1() & kHidden);
        pal.setColor(QPalette::WindowText, grey
                                               ? pal.color(QPalette::Disabled, QPalette::WindowText)
                                               : QPalette().color(QPalette::WindowText));
        Tekst->setPalette(pal);
    }
    applyHint();
}

// The text is kept even when no label is made, because placeCaption uses it for the placeholder
// and the caption width.
void TMyComponent::SetCaption(const QString& text)
{
    m_captionText = text;
    if (!Instance || FEdit == editmode::kGrid)
        return;
    if (XType == TMy_Ctrls::My_CheckBox || XType == TMy_Ctrls::My_Button ||
        XType == TMy_Ctrls::My_Graph)
        return; // these show their name inside
    // The label is made on first use, in the widget's parent. As its buddy, the control gets the
    // focus through the label's accelerator.
    if (!Tekst) {
        Tekst = new QLabel(Instance->parentWidget());
        Tekst->setBuddy(Instance);
    }
    Tekst->setText(text);
    placeCaption();
}

void TMyComponent::SetTekstPositie(TTekstPositie position)
{
    FTekstPositie = position;
    if (FieldDef* d = mutableDef())
        d->setU8(FieldDef::CaptionPosOff, quint8(position));
    placeCaption();
    if (Tekst && Instance)
        Tekst->setVisible(!Instance->isHidden() && position != TTekstPositie::haNone);
}

void TMyComponent::placeCaption()
{
    if (!Instance)
        return;
    // Without a caption beside it, an edit shows the field name as its grey placeholder.
    const QString placeholder =
        FTekstPositie == TTekstPositie::haNone ? plainCaption(m_captionText) : QString();
    if (auto* e = qobject_cast<QLineEdit*>(Instance.data()))
        e->setPlaceholderText(placeholder);
    else if (auto* c = qobject_cast<QComboBox*>(Instance.data()); c && c->lineEdit())
        c->lineEdit()->setPlaceholderText(placeholder);
    if (!Tekst)
        return;
    // Offsets are in pixels. A control at (100, 40) whose caption is 60 wide gets a left caption
    // at (36, 43).
    const QFontMetrics fm(Tekst->font());
    const int w = fm.horizontalAdvance(plainCaption(m_captionText));
    const int h = fm.height();
    const QRect r = Instance->geometry();
    QPoint at;
    switch (FTekstPositie) {
    case TTekstPositie::haLeft:
        at = QPoint(r.left() - w - 4, r.top() + 3);
        break;
    case TTekstPositie::haTop:
        at = QPoint(r.left(), r.top() - h - 2);
        break;
    case TTekstPositie::haRight:
        at = QPoint(r.left() + r.width() + 3, r.top() + 3);
        break;
    case TTekstPositie::haBelow:
        at = QPoint(r.left(), r.top() + r.height() + 2);
        break;
    case TTekstPositie::haNone:
        Tekst->hide();
        return;
    }
    Tekst->setGeometry(at.x(), at.y(), std::max(w, Tekst->sizeHint().width()), h);
}

void TMyComponent::SetTopLeft(int x, int y)
{
    if (!Instance)
        return;
    Instance->move(x, y);
    placeCaption();
}

// Rounds to the nearest multiple of `grid`, with exact halves going down; `q` is floor division,
// also for negative values. A grid below 2 leaves the value unchanged. With grid 8: 12 gives 8, 13
// gives 16, and -3 gives 0 (q is -1, rest 5).
int TMyComponent::snapToGrid(int value, int grid)
{
    if (grid < 2)
        return value;
    const int q = value >= 0 ? value / grid : -((-value + grid - 1) / grid);
    const int rest = value - q * grid;
    return rest * 2 > grid ? (q + 1) * grid : q * grid;
}

// The new position is snapped, x is kept at 0 or more and y at 1 or more, because a stored y of 0
// would mean "not placed". A left caption keeps room for its text. The definition is written
// before the widget moves.
void TMyComponent::SetDeltaMove(int dx, int dy, int grid)
{
    int x = std::max(0, snapToGrid(GetXpos() + dx, grid));
    const int y = std::max(1, snapToGrid(GetYpos() + dy, grid));
    if (FTekstPositie == TTekstPositie::haLeft && Tekst) {
        const int w = QFontMetrics(Tekst->font()).horizontalAdvance(plainCaption(m_captionText));
        x = std::max(x, w + 4);
    }
    SetXpos(x);
    SetYpos(y);
    SetTopLeft(x, y);
}

// An unplaced definition (stored 0) reports the widget's actual position instead.
int TMyComponent::GetXpos() const
{
    const FieldDef* d = def();
    const int stored = d ? d->u16(FieldDef::PosXOff) : 0;
    return stored == 0 && Instance ? Instance->x() : stored;
}

int TMyComponent::GetYpos() const
{
    const FieldDef* d = def();
    const int stored = d ? d->u16(FieldDef::PosYOff) : 0;
    return stored == 0 && Instance ? Instance->y() : stored;
}

void TMyComponent::SetXpos(int x)
{
    // Clamped to the 16-bit field, so negative or large values do not wrap.
    if (FieldDef* d = mutableDef())
        d->setU16(FieldDef::PosXOff, quint16(std::clamp(x, 0, 65535)));
}

void TMyComponent::SetYpos(int y)
{
    if (FieldDef* d = mutableDef())
        d->setU16(FieldDef::PosYOff, quint16(std::clamp(y, 0, 65535)));
}

void TMyComponent::SetFocus()
{
    if (Instance && Instance->isEnabled())
        Instance->setFocus(Qt::OtherFocusReason);
}

QString TMyComponent::currentText() const
{
    return {};
}

void TMyComponent::watch(QWidget* widget)
{
    widget->installEventFilter(this);
}

// Focus lost to a popup, such as a combo box's list, does not commit; any other focus loss commits
// through MyOnExit. The event always passes on to QObject.
bool TMyComponent::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Instance) {
        if (event->type() == QEvent::FocusIn)
            m_host.controlFocused(FKolnr());
        else if (event->type() == QEvent::FocusOut &&
                 static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
            MyOnExit();
    }
    return QObject::eventFilter(watched, event);
}

TEditCommon::TEditCommon(EditHost& host, TMy_Ctrls kind, QObject* parent)
    : TMyComponent(host, kind, parent)
{}

// Returns null for an invalid field; the control is a child of `parent`. Type 26 in grid mode, or
// with the plain-number flag set, gets a mask edit. Types 10 and 11 on the query form also get a
// mask edit, as does every type not listed. The multi-line rule applies only to the listed text
// types whose value32 is above 1.
TMyComponent* makeFieldControl(EditHost& host, int field, int mode, QObject* parent)
{
    const AddressFile* f = host.hostFile();
    if (!f || !f->fields.isValid(field))
        return nullptr;
    const FieldDef& d = f->fields.at(field);
    const int type = d.type();
    const bool query = mode == editmode::kQuery;
    const bool multiLine = d.value32() > 1 && (type == 0 || type == 15 || type == 64 || type == 38);
    TMyComponent* c = nullptr;
    if (type == 5 || type == 6 || type == 99)
        c = new TMyCheckBox(host, parent);
    else if (type == 7 || multiLine)
        c = new TMyNewMemo(host, parent);
    else if (type == 10 && !query)
        c = new TMyButton(host, parent);
    else if (type == 11 && !query)
        c = (d.flags1() & kTypeOption04) ? static_cast<TMyComponent*>(new TMyGraph(host, parent))
                                         : new TMyButton(host, parent);
    else if (type == 24)
        c = new TMyMultiSelect(host, parent);
    else if (type == 25)
        c = new TMyComboBox(host, parent);
    else if (type == 26 && !(d.flags1() & kPlainNumberEdit) && mode != editmode::kGrid)
        c = new TMyNumberBox(host, parent);
    else
        c = new TMyMaskEdit(host, parent);
    c->SetKolnr(field, mode);
    return c;
}
