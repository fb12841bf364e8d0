// The unit tests log as the launcher does: beside the program whose base name is set.
#include "settings/prog_names.h"
#include "support/log.h"

namespace {
const bool logFileNameSet = (setLogFileNameProvider(getLogFileName), true);
}
