#pragma once

#include <QtGlobal>

/// The filter state of the open file; the filter itself sets and reads it.
struct TFilterAttr
{
    static constexpr quint32 kOn = 0x1;
    static constexpr quint32 kRequired = 0x2;
    static constexpr quint32 kToggled = 0x4;

    quint32 FilterAttr = 0;
    int FilterCount = 0;

    bool isOn() const { return FilterAttr & kOn; }
};
