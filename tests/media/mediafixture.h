#pragma once

#include "recordtestfile.h"

#include "storage/addressfilewriter.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Field numbers of the media test file.
namespace mediafile {
constexpr int kText = 1;     // a file field ("op te starten bestand")
constexpr int kMemo = 2;     // side-file number 2
constexpr int kPicture = 3;  // side-file number 3
constexpr int kOldStyle = 4; // a picture field without side-file number, key 7
constexpr qint32 kFileId = 0x5A3C1F07;
} // namespace mediafile

// A file with a file field, a memo, a numbered and an unnumbered picture field and records
// with the IDs 26, 27, 28 (list indexes 1, 2, 3).
inline std::unique_ptr<AddressFile> makeMediaFile()
{
    auto file = makeTestFile({0, 10, 11, 11}, 3);
    file->header.setFileId(mediafile::kFileId);
    file->fields.at(mediafile::kText).setU8(FieldDef::Flags1Off, 0x20);
    file->fields.at(mediafile::kMemo).setI32(FieldDef::Value32Off, 2);
    file->fields.at(mediafile::kPicture).setI32(FieldDef::Value32Off, 3);
    for (int f = 1; f <= 4; ++f)
        file->fields.at(f).setKey(f == mediafile::kOldStyle ? 7 : 100 + f);
    for (int i = 1; i <= 3; ++i)
        file->records.RecordAt(i).setRecID(25 + i);
    return file;
}

inline void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

inline QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A JPEG of 4 x 2 red pixels, without metadata.
inline QByteArray tinyJpeg()
{
    return QByteArray::fromHex(
        "ffd8ffe000104a46494600010100000100010000ffdb0043000302020302020303030304030304050805"
        "050404050a070706080c0a0c0c0b0a0b0b0d0e12100d0e110e0b0b1016101113141515150c0f17181614"
        "1812141514ffdb00430103040405040509050509140d0b0d141414141414141414141414141414141414"
        "1414141414141414141414141414141414141414141414141414141414141414ffc00011080002000403"
        "011100021101031101ffc40014000100000000000000000000000000000008ffc4001410010000000000"
        "0000000000000000000000ffc4001501010100000000000000000000000000000709ffc4001411010000"
        "0000000000000000000000000000ffda000c03010002110311003f003a03154dffd9");
}
