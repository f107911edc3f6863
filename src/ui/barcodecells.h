#pragma once

#include <QFont>
#include <QImage>
#include <QRect>
#include <QString>

class AddressFile;
class FontRecord;
class QPainter;

/// Barcode fields drawn as their code on screen: a QR picture, or the code text in the
/// field's barcode font.
namespace barcodecells {

/// The barcode font a field's font record names ("KIX Barcode" when none is named).
QFont barcodeFont(const FontRecord& record);
/// Whether the grid column of `field` shows the code (the column's display toggle).
bool showsCode(const AddressFile& file, int field);
/// The QR code of `text` with the field's quiet zone and encoding, one pixel per module;
/// null for an empty text. `fault` receives why no code could be made.
QImage qrPicture(const AddressFile& file, int field, const QString& text, QString* fault = nullptr);
/// Draws the code of the record's barcode field into `box`; false when the cell is to show
/// its plain text instead (no settings, no code, or the column shows values).
bool drawCell(QPainter* p, const QRect& box, const AddressFile& file, int recordIndex, int field,
              int alignment);

} // namespace barcodecells
