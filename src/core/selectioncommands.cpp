/*
 * Selection commands on the open file. In this code SelCount gives 0 and CelCount -1, the commands
 * leave the file as it is and report false or empty results, and statusText shows SelCount after
 * the "Geselecteerd : " label.
 */
#include "selectioncommands.h"

#include "addressfile.h"
#include "recordedit.h"

namespace selectioncommands {

int SelCount(const AddressFile&) { return 0; }
int CelCount(const AddressFile&) { return -1; }
QString statusText(const AddressFile& file)
{
    return QStringLiteral("Geselecteerd : ") + QString::number(SelCount(file));
}
void selectAll(AddressFile&) {}
bool clearSelection(AddressFile&) { return false; }
bool invertSelection(AddressFile&) { return false; }
void selectChanged(AddressFile&) {}
void clearChangeMarks(AddressFile&) {}
void endCellSelection(AddressFile&) {}
Position nextSelected(const AddressFile&, int, int, bool) { return {}; }
DeleteOutcome deleteSelected(RecordEditor&, MessageAsker&, int) { return {}; }

} // namespace selectioncommands
