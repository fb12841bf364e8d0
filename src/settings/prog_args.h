// The process arguments: the options' first source, final before the launcher routine starts.
#pragma once

#include "support/strings.h"

// The process arguments, program path first, extended by EXTEND_COMMAND_LINE.
extern StringList progArgs;
