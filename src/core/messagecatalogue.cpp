#include "messagecatalogue.h"
