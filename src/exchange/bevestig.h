#pragma once

#include <QString>

class AddressFile;

/// The answer to one confirmation of a bulk change.
enum class ConfirmAnswer
{
    Yes,    // "&Ja"
    YesAll, // "Ja, All&es": change every further value without asking
    No,     // "&Nee"
    Cancel, // "&Annuleren": end the run, keep what was changed
};

/// Which run asks; it gives the dialog its caption.
enum class ConfirmKind
{
    Plain = 0,   // "Bevestig"
    Replace = 1, // "Zoek & vervang"
    Clear = 2,   // "Andere bewerkingen", the value is cleared
    Split = 3,   // "Velden splitsen / samenvoegen"
};

/// What the confirmation dialog shows for one change.
struct ConfirmRequest
{
    ConfirmKind kind = ConfirmKind::Plain;
    QString caption;     // the dialog's title
    QString fieldName;   // shown after "Wijzig veld:", without accelerator marks
    QString currentText; // the current display text
    QString newText;     // shown after "In :"
    bool showIn = true;  // false: the "In :" label is hidden (clearing)
    int recordIndex = -1;
    int field = 0;
};

/// The dialog side of a confirmation: the GUI shows the dialog (moving the grid to the record
/// first), tests script the answers.
class ConfirmAsker
{
public:
    virtual ~ConfirmAsker() = default;
    virtual ConfirmAnswer confirm(const ConfirmRequest& request) = 0;
};

/// The confirmation state of one bulk run ("Bevestig"): asks per change until the user
/// answers "Ja, All&es" or "&Annuleren". Without an asker every change is made.
class TBevestig final
{
public:
    enum State : int
    {
        Stop = 0, // "&Annuleren"
        Ask = 1,  // at the start and after "&Nee"
        AskAfterYes = 2,
        All = 4, // "Ja, All&es"
    };
    static constexpr int kRecordChanged = 0x80;

    explicit TBevestig(ConfirmAsker* asker) : m_asker(asker), m_state(asker ? Ask : All) {}

    static QString caption(ConfirmKind kind);

    /// Whether `newText` is to be written into `field` of record `recordIndex`. Asks when the
    /// value differs and the user has not answered "Ja, All&es". `currentDisplay` is what
    /// the dialog shows as the current value.
    bool Ok(const AddressFile& file, const QString& newText, int recordIndex, ConfirmKind kind,
            int field, const QString& currentDisplay);

    /// Whether `newText` differs from the value stored now (an empty text in a numeric field
    /// differs only from a value that is not 0).
    static bool differs(const AddressFile& file, int recordIndex, int field,
                        const QString& newText);

    int state() const { return m_state & 0x3F; }
    bool stopped() const { return state() == Stop; }
    /// Whether the current record was changed since `startRecord`.
    bool recordChanged() const { return m_state & kRecordChanged; }
    void startRecord() { m_state &= ~kRecordChanged; }
    /// Set by the caller when something outside Ok changed the record.
    void markChanged() { m_state |= kRecordChanged; }

private:
    ConfirmAsker* m_asker;
    int m_state;
};
