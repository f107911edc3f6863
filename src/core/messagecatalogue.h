#pragma once

#include "messageasker.h"

#include <QString>

/// Codes of the message catalogue. The low 16 bits select the message, bits 16..23 a
/// variant (see `messagevariant`). The numbers are used all over the program: never renumber.
enum class MessageCode : int
{
    CannotOpenFile = 0,
    TooManyFieldsInRecord = 2,
    NotFound = 3,
    FileNotFound = 4,
    FileNotSavedNoAccess = 5,
    InvalidReference = 6,
    FolderDoesNotExist = 7,
    FileAccessDenied = 8,
    FileNotSavedProtected = 9,
    RecordsSelected = 10,
    NoNewRecordSelected = 11,
    FieldTooLarge = 12,
    NotStoredCorrectly = 13,
    ReadErrors = 14,
    NotSavedProtectedFolder = 15,
    HelpFolderProtected = 17,
    FolderReadOnly = 18,
    ApplyProtection = 19,
    LabelTooNarrow = 20,
    LabelTooLow = 21,
    LabelTooSmall = 22,
    NoLabelChosen = 25,
    NoFileTypeForExtension = 31,
    OtherLabelFileInUse = 40,
    LabelNotFound = 41,
    LabelFileVersion = 45,
    InvalidDateDayMonthYear = 50,
    InvalidDateMonthDayYear = 51,
    InvalidDateYearMonthDay = 52,
    NoBarcodeSettings = 60,
    TooManySeparatorLines = 70,
    TooManyLabels = 71,
    NoFieldTypeForOperation = 98,
    NoNumericFields = 99,
    Warning = 100,            // `extra` is the whole text
    ManyEmailAddresses = 101, // `extra` is the number of addresses
    FormulaSyntax = 150,
    DivisionByZero = 151,
    UnknownOperator = 152,
    BadVariableName = 153,
    NoSuchVariable = 154,
    UnbalancedBrackets = 155,
    ReferenceNotNumeric = 156,
    WrongNumericType = 157,
    RecursiveFormula = 158,
    FormulaInvalidDate = 159,
    InvalidGps = 180,
    InvalidLatitude = 181,
    InvalidLongitude = 182,
    Done = 201,
    CopyLimit = 202,
    CopyFailed = 203,
    ProfileMismatch = 220,
    ProfileNotSaved = 221,
    ProfileReadErrors = 222,
    ProfileNewerVersion = 223,
    ProfileOfOtherFile = 224, // `extra` from profileOfOtherFileText()
    RecordsNotDeleted = 250,  // `extra` is the number of records
    FieldLayoutDiffers = 300,
    ChosenFileProtected = 301,
    OnlyLx3OrText = 302,
    WrongPassword = 303,
    FileInUseReadOnly = 304,
    PasswordConfirmationWrong = 305,
    ProtectionRemoved = 306,
    ProtectionNotApplied = 307,
    FieldLayoutProtectionNotApplied = 308,
    TooFewTabNames = 320,
    ProfileActivatedOnOpen = 325,
    NoSenderAddress = 340,
    NoSubject = 350,
    NothingToSend = 351,
    NoSmtpHost = 352,
    NoUserName = 353,
    NoPassword = 354,
    NoRecipientField = 355,
    NoReplyToAddress = 356,
    NoRecipientAddress = 357,
    NotSupported = 358,
    TooManyDroppedFiles = 359,
    AutoSaveOff = 360,
    PasswordTooShort = 361,
    NoPrinterAccess = 362,
    UndoRecordGone = 400,
    HeaderReadError = 500,
    FileReadErrors = 501,
    AutoSaveUnsaved = 519,
    UnsavedChanges = 520,
    NewDataAvailable = 521,
    TooManyToLink = 600,
    LinkLimitReached = 601,
};

/// Variant bits of the codes that have variants; combine with `int(MessageCode::...) | `.
namespace messagevariant {
constexpr int kBackupOffer = 0x10000;    // CannotOpenFile: names the file, asks for the .bak
constexpr int kFileVersion = 0x20000;    // CannotOpenFile: adds the file version, help 60
constexpr int kKeepExtra = 0x100000;     // CannotOpenFile: `extra` also in front when used above
constexpr int kFieldLayout = 0x10000;    // ApplyProtection: "Veldindeling"
constexpr int kReadOnly = 0x20000;       // ApplyProtection: "Alleen Lezen"
constexpr int kNoAccess = 0x30000;       // ApplyProtection: "Geen Toegang"
constexpr int kParentheses = 0x20000;    // UnbalancedBrackets: "haakjes ()"
constexpr int kSquareBrackets = 0x30000; // UnbalancedBrackets: "blokhaken []"
constexpr int kMask = 0xFF0000;
} // namespace messagevariant

/// The values a message builds into its text.
struct MessageValues
{
    /// Put in front of the text on its own line; used inside the text by RecordsSelected
    /// (the count), Warning (the whole text), ManyEmailAddresses and RecordsNotDeleted.
    QString extra;
    /// CannotOpenFile with kFileVersion / kBackupOffer. When left empty the value is taken
    /// from `extra` (which then is not shown in front unless kKeepExtra is set).
    QString fileVersion;
    QString fileName;
    /// A filter is on: NotFound, RecordsSelected and NoNewRecordSelected say so and ask for
    /// the tab strip to flash.
    bool filterOn = false;
};

/// The message of a catalogue code, ready for the dialog. An unknown code gives
/// "Fout : " and the code. `code` may carry variant bits.
MessageRequest composeMessage(int code, const MessageValues& values);
MessageRequest composeMessage(int code, const QString& extra, bool filterOn);

/// The reason of a failed file operation in Dutch, from its system error number (errno):
/// disk full, no permission, folder missing, is a folder, and so on. Messages that report a
/// file error append this instead of the system's own (English) text.
QString systemErrorReason(int errorNumber);

/// Whether the low 16 bits of `code` name a message of the catalogue.
bool isCatalogueCode(int code);

/// The text of message ProfileOfOtherFile: a choice between deleting the profile file and
/// adapting it to the file named `fileName`.
QString profileOfOtherFileText(qint64 profileId, qint64 fileId, const QString& fileName);

/// The question asked before a colour is changed while the theme `themeName` is active;
/// its check box (read by the caller) stops the question for the program run.
MessageRequest colourChangeQuestion(const QString& themeName);

/// A message the way the dialog reads its arguments: in choice mode (kChoice) and with
/// kCheckBoxFromText the text is split into parts at ";" (not at "; "): choice mode takes
/// the group caption ("#" = the title), the radio items one per line (a tab in an item
/// stands for ";") and, with kCheckBoxFromText, the check box text; otherwise with
/// kCheckBoxFromText the message and the check box text. Without kCheckBoxFromText the check
/// box text follows from the check box bits. Only the first 1536 characters of the text are
/// used.
MessageRequest makeMessageRequest(const QString& title, const QString& text, quint32 options,
                                  int helpTopic = -1, int delayMs = 0,
                                  MessageResult defaultResult = MessageResult::Cancel);

/// The most characters of a message the dialog shows.
constexpr int kMessageShownLength = 1536;

enum class MessageIcon
{
    Information,
    Question,
    Warning
};

/// Warning with kWarning; otherwise Question with kQuestion or a "?" in the message;
/// otherwise Information.
MessageIcon messageIcon(const MessageRequest& request);

/// The buttons of the dialog, right to left: help "?", "Annuleren" (Cancel), the second
/// button (No) and the first button (Yes).
struct MessageButtons
{
    QString first;       // "Ja" or "Ok"
    QString second;      // "Nee" or "Nieuwe Naam"; empty: not shown
    bool cancel = false; // "Annuleren"
    bool help = false;   // "?"
    bool secondHasFocus = false;
};
MessageButtons messageButtons(const MessageRequest& request);

/// Whether the dialog closes itself after `delayMs` with the default result.
inline bool closesByItself(const MessageRequest& request)
{
    return request.delayMs > 1000;
}

/// Whether the answer sets the program option "Dit bericht niet meer tonen" (0x00001000):
/// its check box (kDontShowAgain) was ticked and the answer is not Cancel.
bool setsDontShowAgainOption(const MessageRequest& request, const MessageAnswer& answer);

/// Shows catalogue message `code` through `asker`. `helpTopic` >= 0 replaces the message's
/// own help topic. The answer carries the check box and, in choice mode, the chosen item.
MessageAnswer ShowMessageCode(MessageAsker& asker, int code, const MessageValues& values,
                              int helpTopic = -1);
MessageAnswer ShowMessageCode(MessageAsker& asker, int code, const QString& extra = {},
                              bool filterOn = false, int helpTopic = -1);
