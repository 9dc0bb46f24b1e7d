// The former name of platform/pc_model.h, until the terminal machine's last
// sources include that one.
#pragma once

#include "platform/pc_model.h"
