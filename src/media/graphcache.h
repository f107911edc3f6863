#pragma once

#include <QtGlobal>
#include <functional>
#include <vector>

/// The picture cache of the grid and of printing: a few rendered pictures kept by record and
/// field, so that repainting a cell does not load its file again.
///
/// The bitmap type is a parameter: the widgets keep images, the tests plain values. A lookup
/// reuses an item whose bitmap fits the requested box (not larger, and less than 5 pixels
/// short in both directions); otherwise the picture is rendered again and stored in a new
/// item while there is room, else in the slot of the record and field, else in the item stored
/// longest ago.
template <typename Bitmap> class TGraphCache final
{
public:
    /// Renders the picture into a box; false when there is none. Sets the bitmap and the
    /// size it really has (a picture is fitted, so one side may be smaller than the box).
    using Render =
        std::function<bool(int boxWidth, int boxHeight, Bitmap& out, int& width, int& height)>;

    static constexpr int kMaxItems = 25;
    static constexpr quint32 kFlushAbove = 10000;

    /// Whether a bitmap for the record and field in a box of that size is ready (then
    /// `ShowBitmap`, `PicWidth`, `PicHeight` give it). `render` is called only on a miss.
    bool GetItem(qint32 recordId, int field, int width, int height, const Render& render)
    {
        if (m_counter > kFlushAbove)
            FlushCache();
        int slot = -1;
        for (int i = 0; i < int(m_items.size()); ++i) {
            Item& item = m_items[size_t(i)];
            if (!item.used || item.recordId != recordId || item.field != field)
                continue;
            if (item.width <= width && item.height <= height &&
                (width - item.width < 5 || height - item.height < 5)) {
                m_ready = i;
                return true;
            }
            item = Item{};
            slot = i;
            break;
        }
        Bitmap bitmap{};
        int w = 0;
        int h = 0;
        if (!render || !render(width, height, bitmap, w, h))
            return false;
        if (int(m_items.size()) < m_max) {
            m_items.emplace_back();
            slot = int(m_items.size()) - 1;
        } else if (slot < 0) {
            slot = 0;
            for (int i = 1; i < int(m_items.size()); ++i)
                if (m_items[size_t(i)].stamp < m_items[size_t(slot)].stamp)
                    slot = i;
        }
        Item& item = m_items[size_t(slot)];
        item.used = true;
        item.recordId = recordId;
        item.field = field;
        item.bitmap = std::move(bitmap);
        item.width = w;
        item.height = h;
        item.stamp = ++m_counter;
        m_ready = slot;
        return true;
    }

    const Bitmap& ShowBitmap() const { return m_items[size_t(m_ready)].bitmap; }
    int PicWidth() const { return m_items[size_t(m_ready)].width; }
    int PicHeight() const { return m_items[size_t(m_ready)].height; }

    /// Empties the item of a record and field (its picture changed).
    void Reset(qint32 recordId, int field)
    {
        for (Item& item : m_items)
            if (item.used && item.recordId == recordId && item.field == field)
                item = Item{};
    }
    void FlushCache()
    {
        m_items.clear();
        m_max = m_printer ? 1 : kMaxItems;
        m_counter = 0;
        m_ready = -1;
    }
    /// While printing only one item is kept.
    void SetPrinterMode(bool on)
    {
        m_printer = on;
        FlushCache();
    }

    int itemCount() const { return int(m_items.size()); }
    /// Whether the record and field are held (for tests and the benchmark).
    bool holds(qint32 recordId, int field) const
    {
        for (const Item& item : m_items)
            if (item.used && item.recordId == recordId && item.field == field)
                return true;
        return false;
    }

private:
    struct Item
    {
        bool used = false;
        qint32 recordId = 0;
        int field = 0;
        Bitmap bitmap{};
        int width = 0;
        int height = 0;
        quint32 stamp = 0;
    };

    std::vector<Item> m_items;
    int m_max = kMaxItems;
    quint32 m_counter = 0;
    int m_ready = -1;
    bool m_printer = false;
};
