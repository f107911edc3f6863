#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>
#include <functional>

class AddressFile;

/// The code of a barcode field shown next to its control on the edit screen ("QR display"):
/// the QR code, or the code text in the barcode font. A left click closes it, a right click
/// copies the picture to the clipboard.
class TQRdisplay final : public QWidget
{
    Q_OBJECT

public:
    /// Shown just above `control` (below it when there is no room above), `width` pixels
    /// square for QR codes.
    TQRdisplay(QWidget* parent, QWidget* control, int width);

    /// Draws the code of field `kol` of record `rec`; hides the panel and returns false when
    /// there is nothing to draw.
    bool DisplayQRcode(const AddressFile& file, int rec, int kol);
    /// Puts the picture on the clipboard; false when there is none.
    bool CopyToClipboard() const;
    /// Replaces what a click does (by default: left closes, right copies).
    void SetOnMouseUpEvent(std::function<void(Qt::MouseButton)> handler)
    {
        m_onMouseUp = std::move(handler);
    }
    const QImage& picture() const { return m_picture; }
    /// Why the last QR code could not be made (a forced encoding that cannot hold the text).
    const QString& fault() const { return m_fault; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void place();

    QPointer<QWidget> m_control;
    int m_width;
    QImage m_picture;
    QString m_fault;
    std::function<void(Qt::MouseButton)> m_onMouseUp;
};
