#include "settings/prog_args.h"

StringList progArgs{};
