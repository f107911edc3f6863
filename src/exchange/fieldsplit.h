#pragma once

#include "bevestig.h"
#include "fieldoperations.h"

#include <QList>
#include <QString>

class AddressFile;
class RecordEditor;

/// "Velden splitsen / samenvoegen / Tekst invoegen": a part of one field's text copied,
/// moved or cleared into another field, or a fixed text inserted.
struct SplitSettings
{
    enum class Start
    {
        FirstCharacter, // "&Eerste karakter"
        Position,       // "Karakter &positie"
        SearchText,     // "&Zoek tekst"
    };
    enum class End
    {
        LastCharacter, // "&Laatste karakter"
        Length,        // "Tekstle&ngte"
        SearchText,    // "Zoek &tekst"
    };
    enum class Action
    {
        Copy,  // "&Kopiëren"
        Move,  // "&Verplaatsen"
        Clear, // "&Wissen"
    };
    enum class Place
    {
        Append,     // "A&chter bestaande tekst"
        Position,   // "Karakter pos&itie"
        SearchText, // "Zoek te&kst"
    };

    int sourceField = 0; // 0: insert `insertText` ("Tekst invoe&gen")
    QString insertText;
    Start start = Start::FirstCharacter;
    int startNumber = 0;
    QString startText;
    bool startBackwards = false;
    End end = End::LastCharacter;
    int endNumber = 0;
    QString endText;
    bool endBackwards = false;
    Action action = Action::Copy;
    int targetField = 0;
    Place place = Place::Append;
    int placeNumber = 0;
    QString placeText;
    bool placeBackwards = false;
    QString before = QStringLiteral(" "); // "E&xtra letters voor de nieuwe tekst"
    QString after = QStringLiteral(" ");  // "Ext&ra letters achter de nieuwe tekst"
    RunRange range = RunRange::AllRecords;
    int currentIndex = -1;
    QList<int> indexes; // when not empty: these records instead of the range
};

namespace fieldsplit {

/// Fields offered as source: every field but logic, memo and picture fields.
QList<int> sourceFields(const AddressFile& file);
/// Fields offered as target: the source fields that can take a text.
QList<int> targetFields(const RecordEditor& editor);
/// A source of these types always gives its whole value.
bool wholeValueOnly(int type);
/// A source of these types (and a master field) can only be copied.
bool copyOnly(const AddressFile& file, int field);
/// The message when no field can be a target (message 98).
QString noTargetText();

/// Runs the split over the range; changes of more than one entry form one undo group.
FieldOpResult run(RecordEditor& editor, const SplitSettings& settings, ConfirmAsker* asker);

/// The part of `text` that the start and end settings take: 1-based start and length, both
/// 0 when no part.
std::pair<int, int> partOf(const QString& text, const SplitSettings& s);

} // namespace fieldsplit
