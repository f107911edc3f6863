#pragma once

#include "bevestig.h"
#include "textexport.h"

#include <QList>
#include <QString>

class AddressFile;
class RecordEditor;

/// The operations of "Veld bewerkingen": search and replace, then the ten others in the
/// order of their list (the number is the remembered operation number).
enum class FieldOperation : int
{
    Replace = 0,
    Clear = 1,      // "&Wissen (leeg maken)"
    Upper = 2,      // "Hoofdle&tters"
    Lower = 3,      // "&Kleine letters"
    Sentence = 4,   // "Hoofdletters als in een zin"
    Words = 5,      // "Woo&rden met hoofdletter"
    CountWords = 6, // "Woorden tellen"
    LogicOn = 7,    // "Logisch veld Aan/&Ja"
    LogicOff = 8,   // "Logisch veld &Uit/Nee"
    Counter = 9,    // "O&plopend/Aflopend instellen"
    Trim = 10,      // "Verwij&der spaties V && A tekst"
};

/// Which records a bulk run goes over.
enum class RunRange : int
{
    CurrentRecord = 1,
    Selection = 2,
    AllRecords = 3, // the rows the grid shows (the filter's records when it is on)
};

struct FieldOpSettings
{
    int field = 0; // 0 = every field ("All&e velden")
    FieldOperation operation = FieldOperation::Replace;
    QString find;
    QString replacement;
    bool matchCase = false;  // "&Identieke hoofdletter/kleine letters"
    bool wholeWords = false; // "Allee&n hele woorden"
    bool noOverflow = false; // "&Geen veldlengte overschrijding"
    RunRange range = RunRange::AllRecords;
    int currentIndex = -1;            // list index of the grid's current record
    QList<int> indexes;               // when not empty: these records instead of the range
    bool lowerBeforeSentence = false; // "Ja" to the sentence-capitals question
};

struct FieldOpResult
{
    bool ran = false;
    QString message; // why nothing ran (Dutch)
    int changed = 0; // values written
    bool cancelled = false;
    qint64 words = 0; // "Woorden tellen"
    qint64 characters = 0;
};

namespace fieldops {

/// The list texts of the ten other operations (item n is operation n + 1).
QStringList otherOperationTexts();
/// The text naming an operation in the undo list.
QString operationName(FieldOperation op);
/// Whether the operation may run on a field of `type` (search and replace included).
bool fitsType(FieldOperation op, int type);
/// The maximum length of a value: 4096 for "Groot tekstveld", else the field's width.
int maxLength(const AddressFile& file, int field);
/// The question asked before sentence capitals: lower-case the other letters first?
QString sentenceQuestion();
/// The word-count report ("≈ n Woorden gevonden." ...), numbers with thousands separators.
QString wordCountText(qint64 words, qint64 characters);
/// The list indexes a run goes over, in grid order.
QList<int> rangeIndexes(const AddressFile& file, RunRange range, int currentIndex);

/// Runs one operation. Every change goes through the confirmation and the edit path; the
/// changes form one undo group. Read-only fields and records and master fields of linked
/// records are skipped.
FieldOpResult run(RecordEditor& editor, const FieldOpSettings& settings, ConfirmAsker* asker,
                  const ExchangeProgress& progress = {});

} // namespace fieldops
