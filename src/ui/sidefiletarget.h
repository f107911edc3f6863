#pragma once

#include <QString>

class AddressFile;
class MessageAsker;

/// What the memo editor and the picture window work on: a memo or picture field of one record
/// of the open file, where that file is stored, and how to ask the user.
struct SideFileTarget
{
    AddressFile* file = nullptr;
    QString path;
    MessageAsker* ask = nullptr;
    int record = 0;
    int field = 0;
    bool readOnly = false;
};
