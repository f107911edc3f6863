#include "mainwindow.h"

#include "addressfile.h"
#include "addressfilereader.h"
#include "addressfilewriter.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QStatusBar>
#include <QTableView>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

// Readable failure output. Found by argument-dependent lookup, so they live where QString does.
void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

void PrintTo(const QStringList& list, std::ostream* os)
{
    *os << '[' << list.join(QStringLiteral(", ")).toStdString() << ']';
}

namespace {

const char* const kSample = LUMIDEX_SAMPLE_FILE;

struct Message
{
    QString title;
    QString text;
};

class RecordingMessages final : public UserMessages
{
public:
    void showError(const QString& title, const QString& text) override
    {
        messages.push_back({title, text});
    }
    std::vector<Message> messages;
};

/// What the user sees of the open file.
struct Shown
{
    QString caption;
    QStringList statusTexts;
    QStringList rows; // "nr|name|type|width"

    bool operator==(const Shown&) const = default;
};

void PrintTo(const Shown& s, std::ostream* os)
{
    PrintTo(s.caption, os);
    *os << " status ";
    PrintTo(s.statusTexts, os);
    *os << " rows ";
    PrintTo(s.rows, os);
}

QAbstractItemModel* fieldTable(const TSDIAppForm& window)
{
    return window.findChild<QTableView*>()->model();
}

Shown shown(const TSDIAppForm& window)
{
    Shown s;
    s.caption = window.windowTitle();
    for (const QLabel* label : window.statusBar()->findChildren<QLabel*>()) {
        if (!label->text().isEmpty())
            s.statusTexts << label->text();
    }
    s.statusTexts.sort();
    const QAbstractItemModel* model = fieldTable(window);
    for (int row = 0; row < model->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < model->columnCount(); ++column)
            cells << model->index(row, column).data().toString();
        s.rows << cells.join(u'|');
    }
    return s;
}

QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    QFile file(dir.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return file.fileName();
}

class MainWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QFile::exists(QString::fromUtf8(kSample))) << kSample;
        ASSERT_TRUE(dir.isValid());
    }

    QString sample() const { return QString::fromUtf8(kSample); }

    /// The sample with only its first `records` records and field 2 renamed, saved as
    /// `name` in the temporary folder.
    QString smallerCopy(const QString& name, int records) const
    {
        LoadResult loaded = LoadAddressFile(sample());
        if (!loaded.ok()) {
            ADD_FAILURE() << loaded.message.toStdString();
            return {};
        }
        AddressFile& f = *loaded.file;
        while (f.records.recordCount() > records)
            f.records.removeAt(f.records.count() - 1);
        f.setFieldName(2, QStringLiteral("&Achternaam :"));
        const QString path = dir.filePath(name);
        const SaveResult saved = SaveAddressFile(f, path);
        EXPECT_TRUE(saved.ok) << saved.message.toStdString();
        return path;
    }

    QTemporaryDir dir;
    RecordingMessages messages;
    TSDIAppForm window{&messages};
    QAbstractItemModelTester modelTester{fieldTable(window),
                                         QAbstractItemModelTester::FailureReportingMode::Fatal};
};

TEST_F(MainWindowTest, without_file_shows_program_name_and_nothing_else)
{
    EXPECT_EQ(shown(window), (Shown{QStringLiteral("Lumidex"), {}, {}}));
    EXPECT_EQ(window.file(), nullptr);
}

TEST_F(MainWindowTest, sample_shows_fields_record_count_and_file_name)
{
    ASSERT_TRUE(window.OpenFile(sample()));

    EXPECT_TRUE(messages.messages.empty());
    const Shown s = shown(window);
    EXPECT_EQ(s.caption, QStringLiteral("Lumidex - Voorbeeld.LX3"));
    EXPECT_EQ(s.statusTexts,
              (QStringList{QDir::toNativeSeparators(QFileInfo(sample()).absoluteFilePath()),
                           QStringLiteral("50 records")}));
    // Names lose their accelerator marks; the e-mail field has the old standard code 15.
    EXPECT_EQ(s.rows, (QStringList{
                          QStringLiteral("1|Bewerkt op :|Laatst bewerkt|0"),
                          QStringLiteral("2|Naam :|Standaard|40"),
                          QStringLiteral("3|Geb. Datum|Datum|9"),
                          QStringLiteral("4|Straat+Nr. :|Standaard|40"),
                          QStringLiteral("5|Postcode :|Postcode|8"),
                          QStringLiteral("6|Plaats :|Standaard|30"),
                          QStringLiteral("7|Telefoon :|Cijfers|15"),
                          QStringLiteral("8|E-mail :|Standaard|40"),
                          QStringLiteral("9|Opmerking :|Groot tekstveld|4"),
                      }));
    const QAbstractItemModel* model = fieldTable(window);
    QStringList headers;
    for (int column = 0; column < model->columnCount(); ++column)
        headers << model->headerData(column, Qt::Horizontal).toString();
    EXPECT_EQ(headers, (QStringList{"Nr.", "Veldnaam", "Type", "Breedte"}));
}

TEST_F(MainWindowTest, second_file_replaces_the_first)
{
    const QString second = smallerCopy(QStringLiteral("Tweede.LX3"), 3);
    ASSERT_TRUE(window.OpenFile(sample()));

    ASSERT_TRUE(window.OpenFile(second));

    const Shown s = shown(window);
    EXPECT_EQ(s.caption, QStringLiteral("Lumidex - Tweede.LX3"));
    EXPECT_TRUE(s.statusTexts.contains(QStringLiteral("3 records")));
    EXPECT_TRUE(s.statusTexts.contains(QDir::toNativeSeparators(second)));
    ASSERT_EQ(s.rows.size(), 9);
    EXPECT_EQ(s.rows.at(1), QStringLiteral("2|Achternaam :|Standaard|40"));
    EXPECT_EQ(window.filePath(), QFileInfo(second).absoluteFilePath());
    EXPECT_TRUE(messages.messages.empty());
}

struct FailureCase
{
    const char* name;
    QString (*makeFile)(const QTemporaryDir& dir, const QString& sample);
    const char* messageStart;
};

const FailureCase kFailures[] = {
    {"missing", [](const QTemporaryDir& dir, const QString&) { return dir.filePath("Weg.LX3"); },
     "Bestand niet gevonden: "},
    {"wrong_extension",
     [](const QTemporaryDir& dir, const QString&) {
         return writeFile(dir, "adressen.txt", "Naam\n");
     },
     "Geen adresbestand (alleen .LX3, .LX4 en .BAK): "},
    {"text_with_address_extension",
     [](const QTemporaryDir& dir, const QString&) {
         return writeFile(dir, "Tekst.LX3",
                          QByteArray("Dit is geen adresbestand.\r\n").repeated(20));
     },
     "Geen adresbestand"},
    {"truncated",
     [](const QTemporaryDir& dir, const QString& sample) {
         QFile in(sample);
         EXPECT_TRUE(in.open(QIODevice::ReadOnly));
         const QByteArray bytes = in.readAll();
         return writeFile(dir, "Half.LX3", bytes.left(bytes.size() / 2));
     },
     "Kan (ongeldig) bestand niet openen: "},
};

class FailedOpenTest : public MainWindowTest
{
protected:
    /// Opens each failing file and checks that the user is told once, in Dutch, and that
    /// the window and its model stay as they were.
    void checkEachFailureKeepsState()
    {
        const Shown before = shown(window);
        const AddressFile* model = window.file();
        for (const FailureCase& c : kFailures) {
            SCOPED_TRACE(c.name);
            messages.messages.clear();
            const QString path = c.makeFile(dir, sample());

            EXPECT_FALSE(window.OpenFile(path));

            ASSERT_EQ(messages.messages.size(), 1u);
            EXPECT_EQ(messages.messages[0].title, QStringLiteral("Lumidex"));
            EXPECT_TRUE(messages.messages[0].text.startsWith(QString::fromUtf8(c.messageStart)))
                << messages.messages[0].text.toStdString();
            EXPECT_EQ(shown(window), before);
            EXPECT_EQ(window.file(), model);
        }
    }
};

TEST_F(FailedOpenTest, without_file_reports_and_stays_without_file)
{
    checkEachFailureKeepsState();
    EXPECT_EQ(window.file(), nullptr);
    EXPECT_TRUE(window.filePath().isEmpty());
}

TEST_F(FailedOpenTest, with_file_open_reports_and_keeps_that_file)
{
    ASSERT_TRUE(window.OpenFile(sample()));
    checkEachFailureKeepsState();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Lumidex - Voorbeeld.LX3"));
}

TEST(FieldListModelTest, names_lose_accelerators_and_unnamed_types_show_their_code)
{
    struct Field
    {
        const char* storedName;
        quint8 type;
        const char* shownName;
        const char* shownType;
    };
    const Field fields[] = {
        {"&Naam :", 0, "Naam :", "Standaard"},
        {"Post&code", 37, "Postcode", "Postcode"},
        {"Jan && Piet", 0, "Jan & Piet", "Standaard"},
        {"&&&Bedrag", 28, "&Bedrag", "Geld"},
        {"Zonder", 200, "Zonder", "200"},
    };
    AddressFile file;
    for (const Field& f : fields) {
        FieldDef def;
        def.setKey(file.fieldCount() + 1);
        def.setType(f.type);
        file.fields.append(def);
        file.setFieldName(file.fieldCount(), QString::fromUtf8(f.storedName));
    }
    FieldListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setFile(&file);

    ASSERT_EQ(model.rowCount(), int(std::size(fields)));
    for (int row = 0; row < model.rowCount(); ++row) {
        SCOPED_TRACE(fields[row].storedName);
        EXPECT_EQ(model.index(row, FieldListModel::NameColumn).data().toString(),
                  QString::fromUtf8(fields[row].shownName));
        EXPECT_EQ(model.index(row, FieldListModel::TypeColumn).data().toString(),
                  QString::fromUtf8(fields[row].shownType));
    }
    model.setFile(nullptr);
    EXPECT_EQ(model.rowCount(), 0);
}

} // namespace
