#include "recordgridmodel.h"
