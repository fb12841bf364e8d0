// Which packages a runtime's modules hold, from its module image (lib/modules), so that the
// launcher passes over a manifest's Add-Opens and Add-Exports entries as java -jar does.
#pragma once

struct RuntimePackages;
// The runtime's image index; null when it has none the launcher can read.
RuntimePackages* openRuntimePackages(const char* jreHome);
// 1 when the module holds the package, 0 when it does not, -1 when the image cannot say (or
// packages is null).
int runtimeModuleHasPackage(RuntimePackages* packages, const char* module, const char* package);
void closeRuntimePackages(RuntimePackages* packages);
