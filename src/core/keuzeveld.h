#pragma once

#include <QList>
#include <QString>
#include <vector>

class AddressFile;
class FieldDef;

/// The choice list of one "Keuzelijst" or "Selectielijst" field, kept in the option store
/// under "K" + field key + "!" (entry = choice number) with the display order under "s" + that.
class TKeuzeveld final
{
public:
    static constexpr int kMaxChoiceList = 500;
    /// Bits of the list option byte.
    static constexpr quint8 kSecondPart = 0x02;
    static constexpr quint8 kThirdPart = 0x04;
    static constexpr quint8 kSecondIsNumber = 0x08;

    /// One choice as the editor shows it.
    struct Choice
    {
        int id = 0;
        QString text; // the whole stored text without the hidden mark
        bool hidden = false;
    };

    /// Binds the list to field `field` of `file` (Aanmaak); with `nieuw` the counters and list
    /// flags start at zero.
    TKeuzeveld(AddressFile& file, int field, bool nieuw = false);

    QString VeldID() const;
    bool isSelection() const;
    /// The most choices the field can hold: 500, or the width of its mask (32 or 64).
    int maxChoices() const;
    int NVelden() const;
    int IDcount() const;
    bool sorted() const;
    /// The bit of choice `nr` in a selection mask: 1 << (nr - 1) for 1..64, else 0.
    static quint64 IDmask(int nr);

    /// Stores `text` under `id`; `id` <= 0 takes the first free number. False (nothing stored)
    /// when the list is full or the number has no bit in the field's mask.
    bool AddKeuze(const QString& text, int& id, bool hidden = false);
    /// Takes choice `id` out of every record and deletes it; returns the records changed.
    int RemoveKeuze(int id);
    /// Part 0 the whole text, 1 the display text, 2 the number part, 3 the hint.
    QString ReadData(int id, int part) const;
    bool isHidden(int id) const;
    /// The choices in display order (sorted by text, the stored order, or by number).
    std::vector<Choice> choices() const;
    QList<int> displayOrder() const;
    /// Stores the display order; a sorted list or an empty order deletes it.
    void SaveVolgorde(const QList<int>& order);
    /// Sets the list option bits from the texts (parts present, part 2 a number).
    void CheckTweede_Hint();
    /// The text of a value: the choice of a choice list, or the chosen texts of a mask in
    /// display order joined by `separator`.
    QString PrintKeuze(qint64 value, const QString& separator = QStringLiteral(", ")) const;

    /// The number of records (or the global value) holding choice `id`.
    int usage(int id) const;
    /// The default choices: the one of a choice list, the mask of a selection list.
    QList<int> defaults() const;
    /// Replaces the list by `items` in their order (id 0 for a new choice): choices left out
    /// are taken out of every record, the others stored with their texts and hidden marks;
    /// `preferred` become the defaults. Returns false, changing nothing, when a new choice has
    /// no room (the list or the mask is full).
    bool apply(const std::vector<Choice>& items, bool sorted, const QList<int>& preferred);

private:
    FieldDef& def() const;
    static QString stripHidden(const QString& stored, bool* hidden);

    AddressFile& m_file;
    int m_field;
};
