#pragma once

#include "sortkey.h"

class AddressFile;

// Helpers the sort key and sort dialog sources share.
namespace sortkey::detail {

QString recordIdName();
bool isTextDisplayType(int type);
QString extraPart(QStringView s, const ExtraOption& o, int* from = nullptr);
QString listName(const AddressFile& file, int field);
qint64 numericPart(QStringView part);

} // namespace sortkey::detail
