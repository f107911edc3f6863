// Sorting, the filter and the index tabs of the main window.
#include "mainwindow.h"
#include "mainwindow_p.h"

#include "addressfile.h"

void TSDIAppForm::connectSearch() {}

bool TSDIAppForm::runSearchCommand(CommandId)
{
    return false;
}

void TSDIAppForm::searchFileLoaded() {}
