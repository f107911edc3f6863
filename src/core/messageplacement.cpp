#include "messageplacement.h"
