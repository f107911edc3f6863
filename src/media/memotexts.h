#pragma once

#include "search/simplesearch.h"

#include <QByteArray>
#include <QString>

/// The texts of the memo fields of an address file, read from their side files for the
/// simple search ("Zoek in memo velden").
class SideFileMemos final : public MemoStore
{
public:
    /// `folder`: where the address file and its side files are.
    SideFileMemos(const AddressFile& file, const QString& folder);
    QString memoText(const TGegevens& record, int field) const override;

    /// The text of a memo file's bytes: the characters of a rich-text memo, a plain one as it
    /// stands.
    static QString plainText(const QByteArray& bytes);

private:
    const AddressFile& m_file;
    QString m_folder;
};
