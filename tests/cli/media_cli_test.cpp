/*
 * Runs the attach, detach, exif and copy-file commands against a small address file built with
 * Lx3Builder, and reads stored values back through the dump command. The MediaCli fixture writes a
 * fresh file into one temporary directory per test and keeps source files in a second one, so
 * copies made into the file's directory can be told apart from the originals. Side files are named
 * from the record id in hex and the field number: record 26, field 3 gives a name ending in
 * 0000001A03. Every refusal must leave the address file byte for byte unchanged.
 */
#include "clirun.h"
#include "lx3builder.h"
#include "storage/lockfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Fields: 1 text (a file field), 2 memo (side-file number 2), 3 picture (side-file number 3).
// Records 26 and 27.
QByteArray mediaFile()
{
    Lx3Builder b;
    b.addField(Lx3Builder::Field(0).named(QStringLiteral("Bestand")).withFlags1(0x20));
    b.addField(Lx3Builder::Field(10).named(QStringLiteral("Notitie")).withValue32(2));
    b.addField(Lx3Builder::Field(11).named(QStringLiteral("Foto")).withValue32(3));
    // Only record 26 names a file, and copy-file later expects a file of that name beside the
    // address file.
    b.addRecord(26).values[1] = QStringLiteral("contract.pdf");
    b.addRecord(27);
    return b.build();
}

// A failing ASSERT_TRUE in a void helper only returns from this helper, so the calling test
// carries on after recording the failure.
void write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray read(const QString& path)
{
    QFile f(path);
    // A missing or unreadable file reads as an empty array.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The stored state of a field of the record with that ID, through `dump`.
int storedState(const QString& file, int id, int field)
{
    // Parses the JSON dump and searches the records array by id. A value may be stored as a JSON
    // number or as text, and both are turned into an int.
    const CliRun r = runCli({QStringLiteral("dump"), file});
    const QJsonArray records =
        QJsonDocument::fromJson(r.out).object().value(QStringLiteral("records")).toArray();
    for (const QJsonValue& v : records) {
        const QJsonObject rec = v.toObject();
        if (rec.value(QStringLiteral("id")).toInt() == id) {
            const QJsonValue value =
                rec.value(QStringLiteral("values")).toObject().value(QString::number(field));
            // A field missing from values gives an undefined value whose empty text converts to 0,
            // so 0 cannot be told apart from a stored zero.
            return value.isDouble() ? value.toInt() : value.toString().toInt();
        }
    }
    // -1 is returned only when no record has that id.
    return -1;
}

// A JPEG with an EXIF block holding the make "Orvelle" and orientation 6, made byte by byte.
QByteArray jpegWithOrientation()
{
    // Little-endian TIFF header whose first directory starts at offset 8, directly after the
    // header.
    QByteArray tiff("II*\0\x08\0\0\0", 8);
    // Appends the low byte first, matching the II byte order of the header.
    auto u16 = [&tiff](int v) { tiff.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF)); };
    auto u32 = [&](int v) {
        u16(v & 0xFFFF);
        u16((v >> 16) & 0xFFFF);
    };
    u16(2);      // entries
    // Offset 38 is where the Make text lands: 8 header bytes, 2 for the count, 2 entries of 12
    // bytes and 4 for the next-directory offset.
    u16(0x010F); // Make, ASCII, 8 bytes at offset 38
    u16(2);
    u32(8);
    u32(38);
    u16(0x0112); // Orientation, SHORT, 1 value: 6
    u16(3);
    u32(1);
    // A single SHORT fits in the four-byte value field, so 6 is stored inline and padded with a
    // zero half.
    u16(6);
    u16(0);
    u32(0); // no next IFD
    tiff.append("Orvelle\0", 8);
    const QByteArray app1 = QByteArray("Exif\0\0", 6) + tiff;
    // The segment length counts its own two length bytes and the payload, but not the FF E1
    // marker.
    const int length = int(app1.size()) + 2;
    QByteArray segment("\xFF\xE1", 2);
    segment.append(char(length >> 8)).append(char(length & 0xFF)).append(app1);
    const QByteArray jpeg = QByteArray::fromHex(
        "ffd8ffe000104a46494600010100000100010000ffdb0043000302020302020303030304030304050805"
        "050404050a070706080c0a0c0c0b0a0b0b0d0e12100d0e110e0b0b1016101113141515150c0f17181614"
        "1812141514ffdb00430103040405040509050509140d0b0d141414141414141414141414141414141414"
        "1414141414141414141414141414141414141414141414141414141414141414ffc00011080002000403"
        "011100021101031101ffc40014000100000000000000000000000000000008ffc4001410010000000000"
        "0000000000000000000000ffc4001501010100000000000000000000000000000709ffc4001411010000"
        "0000000000000000000000000000ffda000c03010002110311003f003a03154dffd9");
    // The EXIF segment goes right after the two-byte start-of-image marker, ahead of the rest of
    // the prebuilt image.
    return jpeg.left(2) + segment + jpeg.mid(2);
}

class MediaCli : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Both directories must exist before any test writes into them.
        ASSERT_TRUE(dir.isValid() && outside.isValid());
        file = dir.filePath(QStringLiteral("adres.LX3"));
        write(file, mediaFile());
    }
    CliRun attach(const QString& id, const QString& field, const QString& path)
    {
        return runCli({QStringLiteral("attach"), file, QStringLiteral("--record"), id,
                       QStringLiteral("--field"), field, path});
    }

    QTemporaryDir dir;
    QTemporaryDir outside;
    QString file;
};

} // namespace

TEST_F(MediaCli, attach_and_detach_a_picture_and_a_memo)
{
    const QString photo = outside.filePath(QStringLiteral("photo.JPG"));
    write(photo, QByteArray(500, 'j'));
    const CliRun r = attach(QStringLiteral("26"), QStringLiteral("3"), photo);
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    // attach prints the full path of the stored side file on stdout.
    const QString name = QString::fromUtf8(r.out).trimmed();
    EXPECT_TRUE(name.startsWith(dir.path() + u'/'));
    // 26 is 1A in hex and field 3 gives 03; the source's upper-case .JPG ends up as .jpg.
    EXPECT_TRUE(QFileInfo(name).fileName().endsWith(QStringLiteral("0000001A03.jpg")))
        << name.toStdString();
    EXPECT_EQ(read(name), QByteArray(500, 'j'));
    // The picture field is read back from the saved file through dump, which shows that attach
    // saved the change itself.
    EXPECT_EQ(storedState(file, 26, 3), 4);

    const QString memo = outside.filePath(QStringLiteral("brief.rtf"));
    write(memo, "{\\rtf1 hallo}");
    const CliRun m = attach(QStringLiteral("27"), QStringLiteral("2"), memo);
    ASSERT_EQ(m.exitCode, 0) << m.err.constData();
    // Record 27 is 1B in hex; the memo side file takes .lxm whatever the source's .rtf extension.
    EXPECT_TRUE(m.out.trimmed().endsWith("0000001B02.lxm"));
    EXPECT_EQ(storedState(file, 27, 2), 2);
    // The file was saved: no journal of pending changes stays.
    EXPECT_TRUE(QDir(dir.path()).entryList({QStringLiteral("*.atk")}).isEmpty());

    const CliRun d = runCli({QStringLiteral("detach"), file, QStringLiteral("--record"),
                             QStringLiteral("26"), QStringLiteral("--field"), QStringLiteral("3")});
    ASSERT_EQ(d.exitCode, 0) << d.err.constData();
    // detach deletes the side file and resets the field to 0, while the memo on record 27 stays as
    // it was.
    EXPECT_FALSE(QFileInfo::exists(name));
    EXPECT_EQ(storedState(file, 26, 3), 0);
    EXPECT_EQ(storedState(file, 27, 2), 2);
}

TEST_F(MediaCli, attach_refuses_with_a_dutch_reason_and_changes_nothing)
{
    const QString doc = outside.filePath(QStringLiteral("brief.doc"));
    write(doc, "doc");
    // Snapshot taken so that each refused case can be checked for leaving the address file
    // untouched.
    const QByteArray before = read(file);
    struct Case
    {
        const char* name;
        QString id;
        QString field;
        QString path;
        const char* error;
    } cases[] = {
        {"memo_takes_no_doc", QStringLiteral("26"), QStringLiteral("2"), doc, "Geen tekstbestand"},
        {"unknown_record", QStringLiteral("99"), QStringLiteral("2"), doc, "Record niet gevonden"},
        {"text_field", QStringLiteral("26"), QStringLiteral("1"), doc, "geen Memo of Grafisch"},
        {"missing_source", QStringLiteral("26"), QStringLiteral("3"),
         outside.filePath(QStringLiteral("weg.png")), "Bestand niet gevonden"},
        {"no_field", QStringLiteral("26"), QStringLiteral("9"), doc, "Veld bestaat niet"},
    };
    for (const Case& c : cases) {
        const CliRun r = attach(c.id, c.field, c.path);
        EXPECT_EQ(r.exitCode, 1) << c.name;
        EXPECT_TRUE(r.err.contains(c.error)) << c.name << ": " << r.err.constData();
        EXPECT_EQ(read(file), before) << c.name;
    }
    // Only the address file remains in its directory, so no side file, backup or journal came from
    // the refused attempts.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);
}

TEST_F(MediaCli, exif_prints_the_summary)
{
    const QString photo = outside.filePath(QStringLiteral("foto.jpg"));
    write(photo, jpegWithOrientation());
    const CliRun r = runCli({QStringLiteral("exif"), photo});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    // The date line is printed with an empty value when the image has no date, and the orientation
    // number comes with its Dutch description.
    EXPECT_EQ(QString::fromUtf8(r.out),
              QStringLiteral("camera: Orvelle\ndate: \norientation: 6 (90° rechtsom gedraaid)\n"
                             "gps: Niet aanwezig\n"));
    EXPECT_EQ(
        runCli({QStringLiteral("exif"), outside.filePath(QStringLiteral("weg.jpg"))}).exitCode, 1);
}

TEST_F(MediaCli, copy_file_copies_everything_and_refuses_a_target_in_use)
{
    const QString photo = outside.filePath(QStringLiteral("p.png"));
    write(photo, QByteArray(300, 'p'));
    // This attach saves the address file, which leaves a .BAK backup beside it.
    ASSERT_EQ(attach(QStringLiteral("27"), QStringLiteral("3"), photo).exitCode, 0);
    // Record 26 names contract.pdf in its file field, so it must exist next to the address file to
    // be copied.
    write(dir.filePath(QStringLiteral("contract.pdf")), "pdf");
    QTemporaryDir target;
    const CliRun r = runCli({QStringLiteral("copy-file"), file, target.path()});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    const QStringList printed = QString::fromUtf8(r.out).trimmed().split(u'\n');
    // The three lines are the address file, the attached picture and contract.pdf.
    EXPECT_EQ(printed.size(), 3) << r.out.constData();
    // Everything but the backup of the last save.
    for (const QString& name : QDir(dir.path()).entryList(QDir::Files)) {
        if (name.endsWith(QStringLiteral(".BAK")))
            continue;
        EXPECT_EQ(read(target.filePath(name)), read(dir.filePath(name))) << name.toStdString();
        EXPECT_TRUE(printed.contains(target.filePath(name))) << name.toStdString();
    }

    // Another instance has the copy open: a Dutch error, exit 1, nothing changed.
    write(dir.filePath(QStringLiteral("contract.pdf")), "pdf, nieuw");
    // A lock held on the target's address file under another user name makes the target count as
    // in use.
    LockFile other(QStringLiteral("anna"));
    ASSERT_EQ(other.acquire(target.filePath(QStringLiteral("adres.LX3"))), LockFile::Result::Held);
    for (const char* mode : {"copy", "sync"}) {
        const CliRun refused = runCli({QStringLiteral("copy-file"), file, target.path(),
                                       QStringLiteral("--mode"), QString::fromLatin1(mode)});
        EXPECT_EQ(refused.exitCode, 1) << mode;
        EXPECT_TRUE(refused.err.contains("Bestand in doel map is in gebruik!")) << mode;
        EXPECT_TRUE(refused.out.isEmpty()) << mode;
    }
    EXPECT_EQ(read(target.filePath(QStringLiteral("contract.pdf"))), "pdf");
}

TEST_F(MediaCli, copy_file_gather_brings_full_paths_home)
{
    const QString offerte = outside.filePath(QStringLiteral("offerte.pdf"));
    write(offerte, "offerte");
    Lx3Builder b;
    b.addField(Lx3Builder::Field(0).named(QStringLiteral("Bestand")).withFlags1(0x20));
    b.addRecord(1).values[1] = offerte;
    // Replaces the fixture's file with one whose only record stores a full path outside the
    // directory.
    write(file, b.build());
    const CliRun r = runCli({QStringLiteral("copy-file"), file, dir.path(),
                             QStringLiteral("--mode"), QStringLiteral("gather")});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    // gather copies the outside file into the target directory as offerte(1).pdf and prints its
    // path.
    EXPECT_EQ(QString::fromUtf8(r.out).trimmed(), dir.filePath(QStringLiteral("offerte(1).pdf")));
    EXPECT_EQ(read(dir.filePath(QStringLiteral("offerte(1).pdf"))), "offerte");
    const CliRun dump = runCli({QStringLiteral("dump"), file});
    // The record now stores the bare new name, and the old full path no longer appears in the
    // file.
    EXPECT_TRUE(dump.out.contains("\"offerte(1).pdf\"")) << dump.out.constData();
    EXPECT_FALSE(dump.out.contains(offerte.toUtf8()));
}
