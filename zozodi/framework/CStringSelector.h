#pragma once
// The text option selector (CSelector.h).
#include "zozodi/framework/CSelector.h"
