#pragma once

#include "core/addressfile.h"
#include "core/clock.h"

#include <initializer_list>
#include <memory>

// A file in memory with the given field types (names "F1", "F2", ...) and `records` empty
// records, for tests of the record store.
inline std::unique_ptr<AddressFile> makeTestFile(std::initializer_list<int> types, int records,
                                                 const Clock* clock = nullptr)
{
    auto file = std::make_unique<AddressFile>(clock);
    file->settings.setNextFieldKey(1);
    for (int type : types) {
        FieldDef d;
        d.setType(quint8(type));
        d.setWidth(20);
        file->fields.append(d);
        file->setFieldName(file->fields.count(), QStringLiteral("F%1").arg(file->fields.count()));
    }
    file->applyLayout();
    file->records.reset(file->recordSize());
    for (int i = 0; i < records; ++i)
        file->records.InitNewRecord(file->records.AddRecord(), true);
    return file;
}
