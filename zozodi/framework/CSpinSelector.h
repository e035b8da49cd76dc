#pragma once
// The integer option selector (CSelector.h).
#include "zozodi/framework/CSelector.h"
