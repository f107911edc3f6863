/*
 * Applies changed list settings to the grid; a change to columns, barcode display or row heights
 * rebuilds and measures everything, while smaller changes recolour, resize rows, reset quick
 * search or rebuild tabs, then repaint every cell.
 */
#include "recordgrid.h"

#include "recordgrid_p.h"
#include "recordgridmodel.h"

#include "core/addressfile.h"
#include "print/listsettings.h"

using namespace recordgrid;

void RecordGrid::applySettings(quint32 rebuild)
{
    using namespace listsettings;
    if (!m_file)
        return;
    // Other columns or another font: everything is built again and measured.
    if (rebuild & (kColumns | kBarcodeDisplay | kRowHeights)) {
        reload();
        recomputeLayout();
        return;
    }
    m_model->setColours(gridColours(m_file, m_selectionColour));
    // Stays set only while the row heights, quick search and tabs are updated, and is cleared
    // before the final repaint.
    m_applyingLayout = true;
    if (rebuild & (kRowHeight | kAutoRowHeight)) {
        applyDefaultRowHeight();
        applyRecordRowHeights();
        updateFrozenGeometry();
    }
    if (rebuild & kQuickSearch)
        m_search.setOptions(QuickSearchOptions::fromFile(*m_file));
    if (rebuild & kIndex)
        rebuildTabs();
    m_applyingLayout = false;
    m_model->refreshAll();
}
