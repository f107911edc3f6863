#include "quicksearch.h"
