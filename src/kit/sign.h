// "sign": Authenticode signatures (SHA-256) on Windows executables and DLLs, made by the
// platform's signer (osslsigncode, or signtool on Windows).
#pragma once

#include "kit/kit_options.h"

#include <string>
#include <vector>

// Whether any signing option is given.
bool hasSignOptions(const KitOptions& options);
// Checks the signing options (a certificate and key, or a PKCS#12 file; the password's
// variable set) and that a signer can be run, without touching any file.
int checkSignInputs(const KitOptions& options);
// The files "sign PATH" signs: PATH itself, or an installation's bin/*.exe and bin/*.dll.
int filesToSign(const char* path, std::vector<std::string>* files);
// Signs every file, or none: each is signed into a sibling first and the originals are
// replaced only when every signature was made. A file that is already signed is refused,
// unless options.force, which removes its signature first.
int signFiles(const std::vector<std::string>& files, const KitOptions& options);
// Whether the PE image holds an Authenticode signature (a certificate table).
bool peIsSigned(const std::vector<uint8_t>& bytes);
// Signs an installer package (an MSI) into out, which the signer writes; the input stays as
// it was. 0 with an error reported on failure.
int signPackageFile(const std::string& in, const std::string& out, const KitOptions& options);
