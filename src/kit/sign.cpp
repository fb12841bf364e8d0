// The kit never handles keys itself: the signer reads the certificate and key files, and a
// password reaches it through its standard input, never its command line (which other
// processes can read) nor a file.
#include "kit/sign.h"

#include "kit/kit_files.h"
#include "kit/kit_report.h"
#include "kit/kit_tools.h"
#include "kit/pe_resources.h"
#include "platform/platform.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;

namespace {
const uint32_t directorySecurity = 4;
// The signer's standard input is written whole before its output is read: one pipe buffer.
const size_t maxPassword = 4096;

enum Signer { noSigner, osslsigncode, signtool };

// osslsigncode serves every form; signtool, on Windows only, the PKCS#12 file without a
// password, since it takes a password only on its command line.
Signer findSigner() {
    std::string ignored;
    if (runTool({"osslsigncode", "--version"}, &ignored) >= 0)
        return osslsigncode;
    if (strcmp(platformTargetName, "windows") == 0 && runTool({"signtool", "/?"}, &ignored) >= 0)
        return signtool;
    return noSigner;
}

// The signer's first line that says something, for a one-line error.
std::string firstLine(const std::string& text, int code) {
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(at, end - at);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.pop_back();
        if (!line.empty() && line != "Failed")
            return line;
        at = end + 1;
    }
    if (code < 0)
        return "the signer could not be started";
    return "the signer said nothing (exit code " + std::to_string(code) + ")";
}

const char* password(const KitOptions& o) {
    return o.passwordEnv ? getenv(o.passwordEnv) : nullptr;
}

std::vector<std::string> signerCommand(Signer signer, const KitOptions& o, const std::string& in,
                                       const std::string& out) {
    if (signer == signtool) {
        // signtool signs in place: the caller hands it the sibling copy.
        std::vector<std::string> args = {"signtool", "sign", "/fd", "SHA256", "/f", o.pkcs12};
        if (o.timestamp)
            args.insert(args.end(), {"/tr", o.timestamp, "/td", "SHA256"});
        args.push_back(out);
        return args;
    }
    std::vector<std::string> args = {"osslsigncode", "sign", "-h", "sha256"};
    if (o.pkcs12)
        args.insert(args.end(), {"-pkcs12", o.pkcs12});
    else
        args.insert(args.end(), {"-certs", o.cert, "-key", o.key});
    if (o.passwordEnv)
        args.insert(args.end(), {"-readpass", "-"});
    if (o.timestamp)
        args.insert(args.end(), {"-ts", o.timestamp});
    args.insert(args.end(), {"-in", in, "-out", out});
    return args;
}

// Runs the signer on file, writing signedCopy (signtool signs in place, so on a copy).
int runSigner(Signer signer, const KitOptions& o, const std::string& file,
              const std::string& signedCopy) {
    std::error_code error;
    fs::remove(signedCopy, error);
    if (signer == signtool) {
        fs::copy_file(file, signedCopy, error);
        if (error)
            return kitError("cannot copy %s to %s: %s", file.c_str(), signedCopy.c_str(),
                            error.message().c_str());
    }
    std::string output;
    int code = runTool(signerCommand(signer, o, file, signedCopy), &output, password(o));
    if (code != 0 || !isFile(signedCopy))
        return kitError("signing %s failed: %s", file.c_str(), firstLine(output, code).c_str());
    return 1;
}

int signOne(Signer signer, const KitOptions& o, const std::string& file,
            const std::string& signedCopy) {
    if (!runSigner(signer, o, file, signedCopy))
        return 0;
    std::vector<uint8_t> bytes;
    if (!readFileBytes(signedCopy, &bytes) || !peIsSigned(bytes))
        return kitError("signing %s failed: the signer wrote no signature", file.c_str());
    return 1;
}
// Every file gets its signed copy, or none does: the originals go aside first and come back
// when any step fails.
bool replaceAll(const std::vector<std::string>& files, const std::vector<std::string>& copies) {
    std::vector<std::string> asides;
    std::error_code error;
    size_t placed = 0;
    bool failed = false;
    for (const std::string& file : files) {
        asides.push_back(file + ".kit-unsigned");
        fs::remove(asides.back(), error);
        fs::rename(file, asides.back(), error);
        if (error) {
            kitError("cannot move %s aside: %s", file.c_str(), error.message().c_str());
            asides.pop_back();
            failed = true;
            break;
        }
    }
    while (!failed && placed < files.size()) {
        fs::rename(copies[placed], files[placed], error);
        if (error) {
            kitError("cannot replace %s: %s", files[placed].c_str(), error.message().c_str());
            failed = true;
        } else {
            placed++;
        }
    }
    std::error_code ignored;
    for (size_t i = 0; i < asides.size(); i++) {
        if (failed) {
            if (i < placed)
                fs::remove(files[i], ignored);
            fs::rename(asides[i], files[i], error);
            if (error)
                kitError("cannot put %s back from %s: %s", files[i].c_str(), asides[i].c_str(),
                         error.message().c_str());
        } else {
            fs::remove(asides[i], ignored);
        }
    }
    return !failed;
}
} // namespace

bool hasSignOptions(const KitOptions& o) {
    return o.cert || o.key || o.pkcs12 || o.passwordEnv || o.timestamp;
}

int checkSignInputs(const KitOptions& o) {
    if (o.pkcs12 && (o.cert || o.key))
        return kitError("give either --pkcs12 or --cert with --key, not both");
    if (!o.pkcs12 && !(o.cert && o.key))
        return kitError("signing needs --cert and --key (PEM files), or --pkcs12");
    for (const char* file : {o.pkcs12, o.cert, o.key})
        if (file && !isFile(file))
            return kitError("%s does not exist or is not a file", file);
    if (o.passwordEnv && !getenv(o.passwordEnv))
        return kitError("--password-env names %s, but that variable is not set", o.passwordEnv);
    if (o.passwordEnv && strlen(getenv(o.passwordEnv)) > maxPassword)
        return kitError("the password in %s is %lu bytes long; the kit hands the signer at most "
                        "%lu",
                        o.passwordEnv, (unsigned long)strlen(getenv(o.passwordEnv)),
                        (unsigned long)maxPassword);
    if (o.timestamp && strncmp(o.timestamp, "http://", 7) != 0 &&
        strncmp(o.timestamp, "https://", 8) != 0)
        return kitError("--timestamp must be an http:// or https:// address, not \"%s\"",
                        o.timestamp);
    Signer signer = findSigner();
    if (signer == noSigner)
        return kitError("no signer found: install osslsigncode%s and put it on PATH",
                        strcmp(platformTargetName, "windows") == 0 ? " (or signtool)" : "");
    if (signer == signtool && !o.pkcs12)
        return kitError("signtool signs with a PKCS#12 file only: give --pkcs12, or put "
                        "osslsigncode on PATH");
    if (signer == signtool && o.passwordEnv)
        return kitError("signtool takes a password only on its command line, where other "
                        "processes can read it: put osslsigncode on PATH, or import the "
                        "certificate into the certificate store and sign with signtool yourself");
    return 1;
}

bool peIsSigned(const std::vector<uint8_t>& bytes) {
    PeImage image;
    std::string why;
    if (!parsePeImage(bytes, &image, &why) || image.dataDirectoryCount <= directorySecurity)
        return false;
    size_t at = (size_t)image.dataDirectories + directorySecurity * 8;
    if (at + 8 > image.bytes.size())
        return false;
    const uint8_t* size = &image.bytes[at + 4];
    return (size[0] | size[1] | size[2] | size[3]) != 0;
}

int filesToSign(const char* path, std::vector<std::string>* files) {
    files->clear();
    if (isFile(path)) {
        files->push_back(path);
        return 1;
    }
    fs::path bin = fs::path(path) / "bin";
    if (!isDirectory(path) || !isDirectory(bin.string()))
        return kitError("%s is neither an executable nor an installation with a bin directory",
                        path);
    std::error_code error;
    for (fs::directory_iterator it(bin, error), end; !error && it != end; it.increment(error)) {
        std::string extension = it->path().extension().string();
        std::transform(extension.begin(), extension.end(), extension.begin(),
                       [](unsigned char c) { return (char)tolower(c); });
        if ((extension == ".exe" || extension == ".dll") && it->is_regular_file(error))
            files->push_back(it->path().string());
    }
    if (error)
        return kitError("cannot list %s: %s", bin.string().c_str(), error.message().c_str());
    std::sort(files->begin(), files->end());
    if (files->empty())
        return kitError("%s holds no .exe or .dll to sign", bin.string().c_str());
    return 1;
}

int signFiles(const std::vector<std::string>& files, const KitOptions& o) {
    if (!checkSignInputs(o))
        return 0;
    for (const std::string& file : files) {
        std::error_code error;
        if (fs::is_symlink(file, error)) {
            fs::path target = fs::read_symlink(file, error);
            return kitError("%s is a symbolic link to %s: signing replaces the file, which would "
                            "leave the link a signed copy and its target unsigned; sign %s itself",
                            file.c_str(), target.string().c_str(), target.string().c_str());
        }
        std::vector<uint8_t> bytes;
        PeImage image;
        std::string why;
        if (!readFileBytes(file, &bytes) || !parsePeImage(bytes, &image, &why))
            return kitError("%s cannot be signed: %s", file.c_str(),
                            why.empty() ? "it cannot be read" : why.c_str());
        if (peIsSigned(bytes) && !o.force)
            return kitError("%s is signed already (--force replaces its signature)", file.c_str());
    }
    Signer signer = findSigner();
    std::vector<std::string> copies;
    bool failed = false;
    for (const std::string& file : files) {
        copies.push_back(file + ".signing");
        if (!signOne(signer, o, file, copies.back())) {
            failed = true;
            break;
        }
        // The signer writes a new file: it gets the mode of the one it replaces.
        std::error_code error;
        fs::permissions(copies.back(), fs::status(file, error).permissions(), error);
        if (error) {
            kitError("cannot give %s the mode of %s: %s", copies.back().c_str(), file.c_str(),
                     error.message().c_str());
            failed = true;
            break;
        }
    }
    if (!failed)
        failed = !replaceAll(files, copies);
    std::error_code error;
    for (const std::string& copy : copies)
        fs::remove(copy, error);
    if (failed)
        return 0;
    for (const std::string& file : files)
        kitNote("signed %s", file.c_str());
    return 1;
}

int signPackageFile(const std::string& in, const std::string& out, const KitOptions& o) {
    Signer signer = findSigner();
    if (signer == noSigner)
        return kitError("signing needs osslsigncode (Debian: apt-get install osslsigncode) or, "
                        "on Windows, signtool on PATH");
    return runSigner(signer, o, in, out);
}
