#pragma once

#include "core/addressfileheader.h"
#include "editlayout.h"

#include <QString>
#include <QStringList>
#include <map>
#include <optional>
#include <vector>

class AddressFile;

/// What the edit-screen settings dialog ("Bewerkscherm instellingen") edits: the screen's
/// font, colours, background picture, extra text labels and tool-bar buttons, as the file
/// keeps them.
namespace editscreen {

/// The edit-screen options byte of the general settings block.
constexpr int kOptionsByte = 20;
enum Option : quint8
{
    GradientToolBar = 0x01,    // "Kleurverloop knoppenbalk"
    HideLinkRecords = 0x02,    // no "Koppel Records" button
    HideSelectRecord = 0x04,   // no "Record selecteren" button
    HideOpenLink = 0x08,       // no "Internet/open bestand" button
    HideProfiles = 0x10,       // no "Lijst/Bewerkscherm Profiel" button
    HidePlacement = 0x20,      // no "Velden plaatsen" button
    StandardTextColour = 0x40, // "Std Tekstkleur": a font colour of 0 is the window text colour
};

/// A colour as the option store names it ("$00BBGGRR", red in the low byte); and back. A
/// name that is no number gives none.
QString colourName(qint32 stored);
std::optional<qint32> storedColour(const QString& name);

/// One extra text label ("FLB" 1..29): the parts the dialog edits, the rest kept as read.
struct FreeLabel
{
    static constexpr int kMaxLabels = 29;
    static constexpr int kUseMask = 0x03; // 0 both modes, 1 edit screen, 2 query form

    int number = 0;
    QString text;
    int size = 0;      // 0: the screen's font size ("??")
    QString colour;    // empty: the text colour
    int style = 0;     // 1 bold, 2 italic, 4 underline, 8 strike-out
    int use = 0;       // "Beide", "Bewerk", "Selectie"
    QStringList parts; // the stored parts before the text, kept as read

    static std::vector<FreeLabel> readAll(const AddressFile& file);
    /// A new label with `text` at the first free number (placed at the top left); none when
    /// all 29 are in use.
    static std::optional<FreeLabel> make(const AddressFile& file, const QString& text,
                                         const std::vector<FreeLabel>& taken);
    QString format() const;
};

/// One tab page of the edit screen as the page list offers it.
struct TabPage
{
    static constexpr int kMaxPages = 10;
    static constexpr int kVisibilityMask = 0x0F; // 0 always, 1 hidden, 2 edit, 3 query form

    int tab = 0; // its number now; 0 for a new page
    QString caption;
    int visibility = 0;

    static std::vector<TabPage> readAll(const AddressFile& file);
};

/// Writes the page list: the pages are numbered 1.. in the order given (at most 10), keep
/// their hint, colour and placement list, and the fields of a page that is gone move to the
/// first page. Fewer than two pages remove every tab page entry. False, changing nothing,
/// for a list of exactly one page (tab pages need two names at least).
bool storePages(AddressFile& file, const std::vector<TabPage>& pages);

struct Settings
{
    FontRecord font;
    quint8 options = 0;
    QString screenBackground; // "BSO" 1; empty: the window colour
    QString readOnlyColour;   // "BSO" 2; empty: read-only fields use the normal text colour
    std::map<int, QString> pageBackgrounds; // per tab number, item 2 of "TBB"
    editlayout::BackgroundPicture picture;
    std::vector<FreeLabel> labels;
    /// A changed page list ("Tabbladen"); none leaves the pages as they are.
    std::optional<std::vector<TabPage>> pages;

    static Settings read(const AddressFile& file);
    /// Writes everything back; labels no longer listed are deleted. True when anything in the
    /// file changed.
    bool store(AddressFile& file) const;
};

} // namespace editscreen
