#pragma once

#include "profilefile.h"

#include <QByteArray>
#include <QString>

class AddressFile;

/// The payloads of list print (kind 2), list view (kind 3) and remembered selection (kind 4)
/// profiles. Every `apply` checks the whole payload against its sizes and the open file
/// before it changes anything.
namespace profilepayload {

/// Parts of a list view profile (item option bits).
constexpr quint32 kRules = 0x1;
constexpr quint32 kIndex = 0x2;
constexpr quint32 kHeaderTexts = 0x4;
constexpr quint32 kDateFormats = 0x400;
constexpr quint32 kApplyAfterOpening = 0x2000000;

/// Kind 2: the list print settings and field choice.
QByteArray saveListPrint(const AddressFile& file, ProfileItem& item);
bool applyListPrint(AddressFile& file, const ProfileItem& item, const QByteArray& data,
                    QString* error = nullptr);

/// Kind 3: the list view with the parts in `parts`.
QByteArray saveListView(const AddressFile& file, quint32 parts, ProfileItem& item);
bool applyListView(AddressFile& file, const ProfileItem& item, const QByteArray& data,
                   QString* error = nullptr);

/// Kind 4: the selected records, or the selected cells when no record is selected. Empty
/// when nothing is selected.
QByteArray saveSelection(const AddressFile& file, ProfileItem& item);
/// Selects what the profile names (records that no longer exist are skipped).
bool applySelection(AddressFile& file, const ProfileItem& item, const QByteArray& data,
                    QString* error = nullptr);

} // namespace profilepayload
