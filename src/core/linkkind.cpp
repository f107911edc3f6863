#include "linkkind.h"
