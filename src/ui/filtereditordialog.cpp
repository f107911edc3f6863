#include "filtereditordialog.h"
