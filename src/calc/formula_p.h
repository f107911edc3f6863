#pragma once

#include "formula.h"

#include <QString>
#include <vector>

// The tree of a compiled formula, shared by the reader and the engine.
namespace formula {

enum class NodeKind : quint8
{
    Number,
    Negate,
    Binary,
    Field,       // {Vn}
    Today,       // {D}
    Now,         // {T}
    Utc,         // {U}
    Compare,     // {C...}
    OtherRecord, // {Innn;...}
    Stats,       // {Sx...}
    DateParts,   // {N;d;m;j}
    DateInfo,    // {Ax,...}
    Age,         // {Ln}
    Birthday,    // {Gn}
    Lines,       // {Rn}
};

/// One side of the compare command.
struct CompareSide
{
    enum class Kind
    {
        Missing,
        FieldCode, // {Vn}, {Gn}, {Kn,a,b}, {Ln}, {Rn}
        Number,
        Text,
        Formula,
    };
    Kind kind = Kind::Missing;
    QChar letter;  // of a field code
    int field = 0; // of a field code
    QString text;  // the code itself, or the upper-cased text
    double number = 0;
    int node = -1; // of a formula, and of {G}, {L}, {R} codes
};

/// One result of the compare command.
struct CompareResult
{
    enum class Kind
    {
        Default, // 0, -1 or 1
        Formula,
        Text, // a text with field codes, shown as the result
    };
    Kind kind = Kind::Default;
    int node = -1;
    QString text;
};

struct CompareData
{
    CompareSide x1;
    CompareSide x2;
    CompareResult equal;
    CompareResult smaller;
    CompareResult greater;
    bool hasGreater = false;
};

struct Node
{
    NodeKind kind = NodeKind::Number;
    QChar op;
    int end = 0; // characters read when this node is done (fault positions)
    int a = -1;
    int b = -1;
    double number = 0;
    int field = 0;
    int x = 0;      // statistic or date information selector
    int option = 0; // statistics option (0, 2, 3, 4; -1 none)
    bool hasRecord = false;
    qint64 recordId = 0;
    bool column = false; // statistics over records instead of arguments
    int compare = -1;    // index into Program::compares
    std::vector<int> args;
};

struct Program
{
    QString text;
    std::vector<Node> nodes;
    std::vector<CompareData> compares;
    int root = -1;
    Fault fault;
};

} // namespace formula
