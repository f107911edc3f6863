#pragma once

// Layout look-ups of the edit screen that need no widgets: the tab page list, the page
// placement lists, snapping and colour names, and what the field flags say.

#include "core/fielddef.h"

#include <QColor>
#include <QMargins>
#include <QPoint>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <vector>

namespace neweditdetail {

constexpr int kDefaultX = 125;
constexpr int kDefaultGrid = 5;
constexpr quint8 kHiddenOnEdit = 0x40;  // first flag byte
constexpr quint8 kCriterionBit = 0x80;  // first flag byte, while the query record holds one
constexpr quint8 kHiddenOnQuery = 0x40; // query/display option byte
constexpr int kQueryFlagsOff = FieldDef::QueryFlagsOff;
constexpr quint8 kReadOnlyBit = 0x20; // second flag byte
constexpr int kNoDataMarkBit = 0x10;  // tab list option: no "contains data" mark
/// Where the screen first opens, from the top left of its main window.
constexpr QPoint kFirstOffset(40, 90);
/// The frame a window manager puts around the screen before one was seen.
constexpr QMargins kAssumedFrame(2, 30, 2, 6);
/// By then the window manager has framed a window it shows.
constexpr int kFrameKnownMs = 300;
/// Marks a page caption whose fields hold data (or criteria).
inline const QString kDataMark = QStringLiteral("\uA71D");

/// The tab page list ("sTBB" 0): ";"-separated, option number first, then the tab numbers.
struct TabList
{
    int option = 0;
    std::vector<int> tabs; // empty: no tab pages
};

inline QStringList splitItems(const QString& text, const QRegularExpression& by)
{
    QStringList items = text.split(by);
    while (!items.isEmpty() && items.last().trimmed().isEmpty())
        items.removeLast();
    return items;
}

inline TabList readTabList(const QString& value)
{
    static const QRegularExpression semicolon(QStringLiteral(";"));
    const QStringList items = splitItems(value, semicolon);
    TabList list;
    // One option and one tab name is not a set of pages.
    if (items.size() < 3)
        return list;
    list.option = items.at(0).trimmed().toInt();
    for (int i = 1; i < items.size(); ++i) {
        bool ok = false;
        const int tab = items.at(i).trimmed().toInt(&ok);
        if (ok)
            list.tabs.push_back(tab);
    }
    return list;
}

/// The items of a page placement list ("TSC"): the stride, then key, x and y per field.
inline QStringList placementItems(const QString& value)
{
    static const QRegularExpression separators(QStringLiteral("[\t;]"));
    const QStringList items = splitItems(value, separators);
    return items.size() < 3 ? QStringList() : items;
}

inline bool placementListsKey(const QStringList& items, qint32 key)
{
    const QString text = QString::number(key);
    for (int i = 1; i < items.size(); i += 3)
        if (items.at(i).trimmed() == text)
            return true;
    return false;
}

/// `value` snapped to the nearest multiple of `grid`; an exact half rounds down.
inline int snapToGrid(int value, int grid)
{
    if (grid < 2)
        return value;
    const int rest = value % grid;
    return rest * 2 > grid ? value - rest + grid : value - rest;
}

/// A colour as the option store names it: "$00BBGGRR", a decimal value, or a "cl" name.
/// Invalid for an empty or unknown name (the parent's colour is used then).
QColor colourFromName(const QString& name);

inline bool isAutomaticType(int type)
{
    return type == 30 || type == 31 || type == 35 || type == 36 || type == 40 || type == 41 ||
           type == 42 || type == 55 || type == 56;
}

inline bool hiddenOnEdit(const FieldDef& d)
{
    return d.flags1() & kHiddenOnEdit;
}

inline bool hiddenOnQuery(const FieldDef& d)
{
    return d.u8(kQueryFlagsOff) & kHiddenOnQuery;
}

} // namespace neweditdetail
