#pragma once

#include <QRect>
#include <QString>

class AddressFile;
class TMynData;

/// Layout data of the edit screen that needs no widgets: positions kept for another screen
/// resolution and the background picture.
namespace editlayout {

/// A stored screen length laid out at `storedDpi`, for a screen of `screenDpi`. The stored
/// layout grows a little more than the resolution (and shrinks a little less), because the
/// fonts grow with it; halves round to even.
int scaledPosition(int value, int storedDpi, int screenDpi);

/// Rescales every stored position and width of the edit screen (field positions, the button
/// widths of memo and picture fields, free labels, lines and rectangles, a manually placed
/// background picture) from the
/// resolution the file records to `screenDpi`, and records `screenDpi` in the header. False,
/// changing nothing, when the file records no resolution (0 or 1) or the same one.
bool rescaleToScreen(AddressFile& file, int screenDpi);

/// The background picture of the edit screen ("BSA" 0, tab-separated: style, top, left,
/// width, height, options, file name).
struct BackgroundPicture
{
    enum Style
    {
        None = -1,
        FitCentre = 0, // "Max afmeting (Center)"
        FitLeft = 1,   // "Max afmeting (Links)"
        FitRight = 2,  // "Max afmeting (Rechts)"
        Stretch = 3,   // "Oprekken"
        Manual = 4,    // "Handmatig": top, left, width and height
        Original = 5,  // "Originele afmeting"
    };
    static constexpr int kEditScreenOnly = 0x01; // not on the query form
    static constexpr int kFirstPageOnly = 0x02;  // clear: on every tab page

    int style = None;
    int top = 0;
    int left = 0;
    int width = 0;
    int height = 0;
    int options = 0;
    QString fileName;

    static BackgroundPicture read(const TMynData& store);
    /// Stores the entry; no file name deletes it.
    void store(TMynData& store) const;
    /// The picture's file: a relative name is relative to the address file's folder.
    QString path(const QString& folder) const;
    /// Where a picture of `picture` pixels goes on a page of `page` pixels; an empty rectangle
    /// for no style.
    QRect placement(QSize picture, QSize page) const;
};

} // namespace editlayout
