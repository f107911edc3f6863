/*
 * Shows the code of one barcode field as a picture in a small panel next to the field's control.
 * DisplayQRcode builds the picture from the record's text, either as a QR image enlarged by whole
 * pixels or as the code text drawn in the barcode font. It then sizes the panel to the picture,
 * places it beside the control and shows it. The paint and clipboard calls both use that same
 * stored picture. A mouse release either goes to the caller's handler or closes the panel or
 * copies the picture.
 */
#include "qrdisplay.h"

#include "barcodecells.h"

#include "core/addressfile.h"
#include "print/barcode.h"

#include <QApplication>
#include <QClipboard>
#include <QFont>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

TQRdisplay::TQRdisplay(QWidget* parent, QWidget* control, int width)
    : QWidget(parent), m_control(control), m_width(qMax(40, width))
{
    setToolTip(QStringLiteral("Klik Rechts = Kopieer naar klembord\nKlik Links  = Sluit QR-code"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    hide();
}

bool TQRdisplay::DisplayQRcode(const AddressFile& file, int rec, int kol)
{
    // Clear the picture and fault first, so a failed call leaves no stale code to paint or copy.
    m_picture = QImage();
    m_fault.clear();
    if (!file.records.isRecord(rec) || !barcodeSettings(file, kol)) {
        hide();
        return false;
    }
    if (isQrField(file, kol)) {
        const QImage code =
            barcodecells::qrPicture(file, kol, file.records.RecordAt(rec).PrintStr(kol), &m_fault);
        if (!code.isNull()) {
            // Whole pixels per module; a panel too small still shows the code, scaled down.
            const int factor = qMax(1, m_width / code.width());
            const int side = m_width / code.width() >= 1 ? factor * code.width() : m_width;
            m_picture = code.convertToFormat(QImage::Format_RGB32)
                            .scaled(side, side, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        }
    } else {
        const QString code = KixStr(file, rec, kol);
        if (!code.isEmpty()) {
            const FontRecord f = barcodeSettings(file, kol)->letter();
            // Without a stored font name the "KIX Barcode" family is asked for; a point size
            // outside 2..499 falls back to 10.
            QFont font(f.name().isEmpty() ? QStringLiteral("KIX Barcode") : f.name(),
                       f.pointSize() > 1 && f.pointSize() < 500 ? f.pointSize() : 10);
            const QFontMetrics fm(font);
            // Margins of 8 pixels on the left, 10 on the right and 5 above and below surround the
            // text.
            m_picture =
                QImage(fm.horizontalAdvance(code) + 18, fm.height() + 10, QImage::Format_RGB32);
            m_picture.fill(Qt::white);
            QPainter p(&m_picture);
            p.setFont(font);
            p.setPen(Qt::black);
            p.drawText(8, 5 + fm.ascent(), code);
        }
    }
    if (m_picture.isNull()) {
        hide();
        return false;
    }
    // The panel takes exactly the picture's size, so place() can use height() and width().
    setFixedSize(m_picture.size());
    place();
    show();
    raise();
    update();
    return true;
}

void TQRdisplay::place()
{
    if (!m_control || !parentWidget())
        return;
    const QPoint topLeft = m_control->mapTo(parentWidget(), QPoint(0, 0));
    // Try just above the control; if that would go above the parent's top, place it just below.
    int y = topLeft.y() - height();
    if (y < 0)
        y = topLeft.y() + m_control->height();
    // Keep the panel inside the parent horizontally; a parent narrower than the panel gives x = 0.
    const int x = qBound(0, topLeft.x(), qMax(0, parentWidget()->width() - width()));
    move(x, y);
}

bool TQRdisplay::CopyToClipboard() const
{
    if (m_picture.isNull())
        return false;
    QApplication::clipboard()->setImage(m_picture);
    return true;
}

void TQRdisplay::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    if (!m_picture.isNull())
        p.drawImage(0, 0, m_picture);
}

void TQRdisplay::mouseReleaseEvent(QMouseEvent* event)
{
    // A handler set with SetOnMouseUpEvent replaces both default actions.
    if (m_onMouseUp) {
        m_onMouseUp(event->button());
        return;
    }
    if (event->button() == Qt::RightButton)
        CopyToClipboard();
    else
        hide();
}
