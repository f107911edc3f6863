#include "sortkey.h"
