// SOURCE_DATE_EPOCH, the time that reproducible builds put in place of the clock: in the
// PE time stamp of a branded exe, the files of a package and an MSI's summary.
#pragma once

#include <string>

// The seconds of SOURCE_DATE_EPOCH when it is set to a number, else -1.
long long sourceDateEpoch();
// Every file and directory below root (root too; links themselves are left) gets that time.
void clampTreeTimes(const std::string& root, long long seconds);
