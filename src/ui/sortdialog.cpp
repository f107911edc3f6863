#include "sortdialog.h"
