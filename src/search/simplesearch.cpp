#include "simplesearch.h"
