#include "recordgrid.h"

RecordGrid::RecordGrid(QWidget* parent) : QWidget(parent) {}

RecordGrid::~RecordGrid() = default;

void RecordGrid::setFile(AddressFile* file) { Q_UNUSED(file); }

void RecordGrid::reload() {}

void RecordGrid::refreshRow(int row) { Q_UNUSED(row); }

int RecordGrid::currentRow() const { return 0; }

void RecordGrid::setCurrentRow(int row) { Q_UNUSED(row); }

int RecordGrid::currentIndex() const { return -1; }

bool RecordGrid::quickSearch(const QString& text, int field)
{
    Q_UNUSED(text);
    Q_UNUSED(field);
    return false;
}

QAbstractItemModel* RecordGrid::model() const { return nullptr; }
