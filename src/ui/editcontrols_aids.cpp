// The link button of a masked edit: the calendar of a date field, the current time of a
// time field and the history of a number field. Whatever they fill in is committed like
// typed text, through the edit path.
#include "editcontrols.h"

#include "calc/numberhistory.h"
#include "core/addressfile.h"
#include "core/clock.h"
#include "core/holidays.h"
#include "core/ibanvalidatie.h"
#include "core/inputmask.h"
#include "editcontrols_p.h"
#include "historydialog.h"
#include "print/barcode.h"
#include "qrdisplay.h"
#include "storage/datafiles.h"

#include <QAction>
#include <QCalendarWidget>
#include <QEvent>
#include <QLineEdit>
#include <QStyle>
#include <QTextCharFormat>
#include <QToolTip>

using namespace editcontrols;

namespace {

constexpr quint8 kCurrentTimeButton = 0x08; // first flag byte of a time field

// The order the edit's mask shows a date in (date option bits 0..1).
QString dateFormatOf(const FieldDef& d)
{
    // Only the low two bits of the display byte count: a byte of 0x06 gives 2 and yyyy-MM-dd, 0x05
    // gives 1 and MM-dd-yyyy, while 0 and 3 both fall to dd-MM-yyyy.
    switch (d.u8(FieldDef::DisplayOff) & 0x03) {
    case 1:
        return QStringLiteral("MM-dd-yyyy");
    case 2:
        return QStringLiteral("yyyy-MM-dd");
    default:
        return QStringLiteral("dd-MM-yyyy");
    }
}

} // namespace

// Null when no button was made, when setupLinkButton deleted it, or when the held object is no
// QAction.
QAction* TMyMaskEdit::linkButton() const
{
    return qobject_cast<QAction*>(m_linkButton.data());
}

// Null when no calendar popup is held or when the held object is no calendar widget.
QCalendarWidget* TMyMaskEdit::calendar() const
{
    return qobject_cast<QCalendarWidget*>(m_calendar.data());
}

// False without a definition; true only for a type 34 field whose first flag byte has the
// kCurrentTimeButton bit.
bool TMyMaskEdit::hasCurrentTimeButton() const
{
    const FieldDef* d = def();
    return d && d->type() == 34 && (d->flags1() & kCurrentTimeButton);
}

// Gives the edit at most one trailing button, chosen in a fixed order: calendar for type 33, then
// current time, then history, then the barcode or QR code of a type 38 field. The first two appear
// on the edit and query forms, the last two on the edit form only; with no match any existing
// button is deleted.
void TMyMaskEdit::setupLinkButton()
{
    QLineEdit* e = edit();
    const FieldDef* d = def();
    if (!e || !d)
        return;
    const bool onScreen = FEdit == editmode::kEdit || FEdit == editmode::kQuery;
    QString hint;
    QStyle::StandardPixmap icon = QStyle::SP_ArrowDown;
    if (onScreen && d->type() == 33) {
        hint = QStringLiteral("Open Kalender");
        icon = QStyle::SP_FileDialogDetailedView;
    } else if (onScreen && hasCurrentTimeButton()) {
        hint = QStringLiteral("Vul Huidige Tijd in");
        icon = QStyle::SP_BrowserReload;
    } else if (FEdit == editmode::kEdit && hasHistory()) {
        hint = QStringLiteral("Toon Historie");
        icon = QStyle::SP_FileDialogContentsView;
    } else if (FEdit == editmode::kEdit && d->type() == 38 && file() &&
               barcodeSettings(*file(), FKolnr())) {
        hint = isQrField(*file(), FKolnr()) ? QStringLiteral("Toon QR-code")
                                            : QStringLiteral("Toon Barcode");
        icon = QStyle::SP_FileDialogInfoView;
    }
    // Deleting a null pointer does nothing, so this also holds when no button existed yet.
    if (hint.isEmpty()) {
        delete m_linkButton.data();
        return;
    }
    QAction* button = linkButton();
    // The action is made and connected only once, so a later setup reuses it and adds no second
    // connection to ActivateLink.
    if (!button) {
        button = e->addAction(e->style()->standardIcon(icon), QLineEdit::TrailingPosition);
        connect(button, &QAction::triggered, this, &TMyMaskEdit::ActivateLink);
        m_linkButton = button;
    }
    // Icon and text are set on every call, since a reused button may now serve another purpose
    // than when it was made.
    button->setIcon(e->style()->standardIcon(icon));
    button->setText(hint);
    button->setToolTip(hint);
    // A read-only field keeps the button usable when it has history, because ActivateLink lets
    // history through before its read-only check.
    button->setEnabled(!m_readOnly || hasHistory());
}

// Mirrors the order of setupLinkButton: history wins unless the field is type 33 or has the
// current-time button, a type 38 field shows its code even when read-only, and read-only stops
// only the calendar and the current time.
void TMyMaskEdit::ActivateLink()
{
    if (!def())
        return;
    if (hasHistory() && fieldType() != 33 && !hasCurrentTimeButton()) {
        ShowHistory();
        return;
    }
    if (fieldType() == 38) {
        showCode();
        return;
    }
    if (m_readOnly)
        return;
    if (fieldType() == 33)
        openCalendar();
    else if (hasCurrentTimeButton())
        fillCurrentTime();
}

// False without a file or definition and always on the query form; otherwise the number history of
// this column decides.
bool TMyComponent::hasHistory() const
{
    const AddressFile* f = file();
    return f && def() && !isQuery() && numberhistory::hasHistory(*f, FKolnr());
}

void TMyComponent::ShowHistory()
{
    AddressFile* f = file();
    MessageAsker* asker = m_host.hostAsker();
    if (!f || !asker || !hasHistory())
        return;
    const int field = FKolnr();
    // A negative m_shownRecord falls back to the host's shown index, which recordFor then maps to
    // a record.
    const int shown = m_shownRecord >= 0 ? m_shownRecord : m_host.shownIndex();
    const int rec = recordFor(shown);
    if (!f->records.isRecord(rec))
        return;
    // What is being typed is stored first, so that the history shows it.
    if (!IsReadOnly() && !MyOnExit())
        return;
    THistoryNum dialog(*f, field, rec, !IsReadOnly(), *asker,
                       Instance ? Instance->window() : nullptr);
    const QString value = dialog.Open();
    // A changed history is reported to the host as a commit of this record's field, even when no
    // value is picked.
    if (dialog.historyChanged())
        m_host.valueCommitted(rec, field);
    // An empty pick or a read-only field commits nothing; otherwise the value goes through
    // commitText like typed text.
    if (!value.isEmpty() && !IsReadOnly())
        (void)commitText(value);
}

// The time comes from the file's clock: at 14:05:09 the edit gets "14:05", or "14:05:09" when
// kTypeOption04 is set, and MyOnExit then stores it as typed text, its result unused.
void TMyMaskEdit::fillCurrentTime()
{
    QLineEdit* e = edit();
    const FieldDef* d = def();
    const AddressFile* f = file();
    if (!e || !d || !f || m_readOnly || d->type() != 34)
        return;
    const bool seconds = d->flags1() & kTypeOption04;
    const QTime now = f->clock().now().time();
    e->setText(now.toString(seconds ? QStringLiteral("HH:mm:ss") : QStringLiteral("HH:mm")));
    (void)MyOnExit();
}

void TMyMaskEdit::openCalendar()
{
    QLineEdit* e = edit();
    const FieldDef* d = def();
    if (!e || !d || m_readOnly)
        return;
    // Closing an open popup first keeps a single calendar per edit.
    if (m_calendar)
        m_calendar->close();
    auto* calendar = new QCalendarWidget(e);
    // As a popup it closes on a click outside it, and WA_DeleteOnClose then frees it.
    calendar->setWindowFlags(Qt::Popup);
    calendar->setAttribute(Qt::WA_DeleteOnClose);
    calendar->setGridVisible(true);
    // An empty or unparsable text starts the calendar on the clock's date instead.
    QDate shown = QDate::fromString(currentText(), dateFormatOf(*d));
    if (!shown.isValid())
        shown = file()->clock().now().date();
    calendar->setDateRange(QDate(1601, 1, 1), QDate(9999, 12, 31));
    // Years outside the range just set are not shown: the widget is discarded and a tooltip below
    // the edit says so, so "31-12-1500" read as dd-MM-yyyy stops here.
    if (shown.year() < 1601 || shown.year() > 9999) {
        calendar->deleteLater();
        QToolTip::showText(e->mapToGlobal(QPoint(0, e->height())),
                           QStringLiteral("Jaartal buiten bereik kalender (1601-9999)"), e);
        return;
    }
    calendar->setSelectedDate(shown);
    // Holidays of the month shown are marked, their names in the tooltip of the day.
    const auto markHolidays = [calendar, f = file()](int year, int month) {
        // A null date clears the formats of every day, so marks of the previous page do not
        // remain.
        calendar->setDateTextFormat(QDate(), QTextCharFormat());
        if (!f || !f->holidays)
            return;
        QTextCharFormat holiday;
        holiday.setForeground(Qt::red);
        holiday.setFontWeight(QFont::Bold);
        const QDate first(year, month, 1);
        // The grid also shows days of the months around it, so days from seven before the first to
        // before fourteen after the month's end are checked; for March 2024 that is 23 February to
        // 14 April.
        for (QDate day = first.addDays(-7); day < first.addMonths(1).addDays(14);
             day = day.addDays(1))
            if (const QString name = f->holidays->holidayName(day); !name.isEmpty()) {
                holiday.setToolTip(name);
                calendar->setDateTextFormat(day, holiday);
            }
    };
    markHolidays(shown.year(), shown.month());
    // The calendar is the connection's context, so re-marking on a page change ends with the
    // popup.
    connect(calendar, &QCalendarWidget::currentPageChanged, calendar, markHolidays);
    // A click on a day picks it; Enter or a double click on the selected day as well.
    connect(calendar, &QCalendarWidget::clicked, this, &TMyMaskEdit::pickDate);
    connect(calendar, &QCalendarWidget::activated, this, &TMyMaskEdit::pickDate);
    calendar->adjustSize();
    calendar->move(e->mapToGlobal(QPoint(0, e->height())));
    // Kept so a later openCalendar or pickDate can close this popup.
    m_calendar = calendar;
    calendar->show();
}

// The popup closes even when the date is refused; the date is written in the field's order and the
// edit is marked modified, as typing would, before MyOnExit decides the result.
bool TMyMaskEdit::pickDate(const QDate& date)
{
    if (m_calendar)
        m_calendar->close();
    QLineEdit* e = edit();
    const FieldDef* d = def();
    if (!e || !d || !date.isValid() || m_readOnly)
        return false;
    e->setText(date.toString(dateFormatOf(*d)));
    e->setModified(true);
    return MyOnExit();
}

// A double click on a writable type 33 edit that has a link button opens the calendar and is
// consumed; every other event goes to the base filter.
bool TMyMaskEdit::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Instance && event->type() == QEvent::MouseButtonDblClick && fieldType() == 33 &&
        m_linkButton && !m_readOnly) {
        openCalendar();
        return true;
    }
    return TEditCommon::eventFilter(watched, event);
}

// The IBAN check runs only after the base commit succeeded, outside the query form and for an own
// mask with an IBAN check; its outcome only shows a hint and never changes the returned result.
bool TMyMaskEdit::MyOnExit()
{
    const bool ok = TEditCommon::MyOnExit();
    QLineEdit* e = edit();
    if (!ok || !e || !inputmask::hasIbanCheck(m_ownMask) || FEdit == editmode::kQuery)
        return ok;
    const QString text = e->text().trimmed();
    // Cleared first, so an emptied edit keeps no old hint.
    m_ibanHint.clear();
    if (text.isEmpty())
        return ok;
    // The country table is read once, on first use.
    static const TIBANValidatie check(datafiles::readShipped(TIBANValidatie::tableName()));
    int error = 0;
    m_ibanHint = check.StrValidateIBAN(text, error);
    // Normalises the validator's text for the tooltip: "A\r\rB\r" loses its trailing CR, its
    // double CR becomes one and that CR a newline, giving "A\nB".
    while (m_ibanHint.endsWith(u'\r'))
        m_ibanHint.chop(1);
    m_ibanHint.replace(QStringLiteral("\r\r"), QStringLiteral("\r")).replace(u'\r', u'\n');
    // The hint goes after about a second; a fault stays a little longer to be read.
    QToolTip::showText(e->mapToGlobal(QPoint(0, e->height())), m_ibanHint, e, {},
                       TIBANValidatie::accepted(error) ? 1000 : 4000);
    return ok;
}

void TMyMaskEdit::showCode()
{
    AddressFile* f = file();
    QLineEdit* e = edit();
    if (!f || !e || !e->parentWidget())
        return;
    // A second activation hides a visible panel instead of showing it again.
    if (m_code && m_code->isVisible()) {
        m_code->hide();
        return;
    }
    // The panel is made once, in the edit's parent, and reused afterwards.
    if (!m_code)
        m_code = new TQRdisplay(e->parentWidget(), e, 150);
    const int shown = m_shownRecord >= 0 ? m_shownRecord : m_host.shownIndex();
    m_code->DisplayQRcode(*f, recordFor(shown), FKolnr());
    // A non-empty fault() message is put in the edit's tooltip.
    if (!m_code->fault().isEmpty())
        e->setToolTip(QStringLiteral("QR-Code: ") + m_code->fault());
}

// Null until showCode first made the panel.
TQRdisplay* TMyMaskEdit::codePanel() const
{
    return m_code;
}
