#pragma once

#include "messageasker.h"
