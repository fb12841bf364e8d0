#include "jvm/app_cds.h"

#include "jvm/app_cds_files.h"
#include "jvm/app_cds_integrity.h"
#include "jvm/app_cds_key.h"
#include "jvm/app_cds_log_scan.h"
#include "jvm/app_cds_owner.h"
#include "jvm/java_text.h"
#include "jvm/jvm_hooks.h"
#include "jvm/runtime_release.h"
#include "platform/platform.h"
#include "settings/archivable_class_path.h"
#include "settings/options.h"
#include "support/log.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
// Set by appCdsClassPath: the option is on and the class path can be archived.
int archiveWanted = 0;
char* archivedClassPath = nullptr;

// What the process does at exit, once the VM has written its part.
char* exitTempArchive = nullptr; // rename to <exitArchiveBase>.<size>.jsa when complete
char* exitTempArchiveDir = nullptr;
char* exitRoomFile = nullptr; // held for the VM's write at exit
// This start's private directory in the cache, removed at exit unless a background creation
// works in it.
char* exitPrivateDir = nullptr;
char* exitArchiveBase = nullptr;
char* exitAotConfiguration = nullptr; // start exitCreateCommand when complete
char* exitCreateLog = nullptr;
char* exitOwnerBase = nullptr; // the key whose owner this process is, <dir>/<key>
StringList exitCreateCommand{};
// The archive given to the VM, and the file where the VM says whether it mapped it.
char* exitUsedArchive = nullptr;
char* exitUseLog = nullptr;
char* exitUseBase = nullptr;
const char* exitMappedMarker = nullptr;
int vmCreated = 0;
int startFailed = 0;

// The first option that starts with one of the prefixes, or null.
template <size_t count>
const char* optionStartingWith(const StringList* options, const char* const (&prefixes)[count]) {
    for (int i = 0; i < options->count; i++)
        for (const char* prefix : prefixes)
            if (options->items[i] && strncmp(options->items[i], prefix, strlen(prefix)) == 0)
                return options->items[i];
    return nullptr;
}

// The user's own sharing options win: the launcher adds none beside them.
const char* userSharingOption(const StringList* options) {
    static const char* const prefixes[] = {"-Xshare",
                                           "-XX:SharedArchiveFile",
                                           "-XX:ArchiveClassesAtExit",
                                           "-XX:+AutoCreateSharedArchive",
                                           "-XX:AOT",
                                           "-XX:SharedClassListFile",
                                           "-XX:DumpLoadedClassList"};
    return optionStartingWith(options, prefixes);
}

// An option with which the VM refuses to start a run that makes an archive, and maps none
// anyway: patched, limited or upgraded modules.
const char* optionWithoutArchive(const StringList* options) {
    static const char* const prefixes[] = {"--patch-module",         "--limit-modules",
                                           "--upgrade-module-path",  "-Djdk.module.patch.",
                                           "-Djdk.module.limitmods", "-Djdk.module.upgrade.path",
                                           "-Djdk.module.main"};
    return optionStartingWith(options, prefixes);
}

// The owner file of the key this process makes an archive for: <base>.owner.
void handOver(uint32_t pid) {
    if (!exitOwnerBase)
        return;
    CdsFiles owner;
    memset(&owner, 0, sizeof owner);
    strSet(&owner.owner, exitOwnerBase);
    strAppend(&owner.owner, ".owner");
    handOverCdsFiles(&owner, pid);
    strFree(&owner.owner);
}

void finishArchiveWork();

void finishAtExit() {
    finishArchiveWork();
    removePrivateDir(exitTempArchiveDir);
    removePrivateDir(exitPrivateDir);
}

void finishArchiveWork() {
    // A start that dies in a crash leaves its mapping log for the next start to find; one that
    // exits on a failure that damaged class data gives is judged here.
    if (exitUseLog && exitUsedArchive && exitMappedMarker &&
        checkCdsMapping(exitUseBase, exitUseLog, exitUsedArchive, exitMappedMarker) &&
        (!vmCreated || startFailed))
        refuseCdsArchive(exitUseBase, exitUsedArchive,
                         vmCreated ? "A start failed on a class that did not link while the "
                                     "archive was mapped"
                                   : "The JVM failed to start while the archive was mapped");
    if (!exitTempArchive && !exitAotConfiguration)
        handOver(0); // the VM wrote its own archive
    if (exitTempArchive && exitArchiveBase) {
        // The VM has written the archive before the process ends, in DestroyJavaVM or in the
        // exit of System.exit.
        uint64_t size = 0;
        char* final = nullptr;
        if (archiveFileIsComplete(exitTempArchive, dynamicArchiveMagic) &&
            platformGetFileInfo(exitTempArchive, &size, nullptr, nullptr))
            final = sizedArchivePath(exitArchiveBase, size, ".jsa");
        if (final && moveArchiveInto(exitTempArchive, final)) {
            cdsTrace("Archive created", final);
        } else {
            platformRemoveFile(exitTempArchive);
            cdsTrace("No archive written", exitTempArchive);
        }
        strFree(&final);
        handOver(0);
    }
    if (exitAotConfiguration) {
        if (!archiveFileIsComplete(exitAotConfiguration, aotConfigurationMagic)) {
            platformRemoveFile(exitAotConfiguration);
            cdsTrace("No AOT configuration recorded", exitAotConfiguration);
            handOver(0);
            return;
        }
        // The process's argument vector ends with a null.
        char** argv = (char**)calloc((size_t)exitCreateCommand.count + 1, sizeof(char*));
        if (argv) {
            for (int i = 0; i < exitCreateCommand.count; i++)
                argv[i] = exitCreateCommand.items[i];
        }
        uint32_t pid = 0;
        if (argv && platformStartBackgroundProcess(argv, exitCreateLog, &pid)) {
            cdsTrace("Creating the AOT cache in the background, output in", exitCreateLog);
            handOver(pid);
            strFree(&exitPrivateDir); // the creation's now
        } else {
            platformRemoveFile(exitAotConfiguration);
            platformRemoveFile(exitCreateLog);
            cdsTrace("Cannot start the AOT cache's creation", exitCreateCommand.items[0]);
            handOver(0);
        }
        free(argv);
    }
}

void finishAtExitOnce() {
    static int registered = 0;
    if (!registered)
        registered = atexit(finishAtExit) == 0;
}

// The room the VM needs at exit, held in a file beside the one it writes (the VM removes that
// one as it starts) and given back as the VM shuts down; without it, no archive and the claim
// is given up.
int reserveRoom(const CdsFiles* files, const char* path) {
    char* room = nullptr;
    strSet(&room, path);
    strAppend(&room, ".room");
    if (room && platformReserveFile(room, cdsReserveSize)) {
        strSet(&exitRoomFile, room);
        strFree(&room);
        return 1;
    }
    cdsTrace("No archive: no room for the archive's file", path);
    strFree(&room);
    handOverCdsFiles(files, 0);
    return 0;
}

// The VM writes whether it mapped the archive into a log file of this process, read at exit.
void useArchive(StringList* options, const CdsFiles* files, const char* archive, const char* logTag,
                const char* marker) {
    // The VM refuses to start when it cannot open a log file: made here first, or no check.
    if (!platformCreateNewFile(files->useLog, "")) {
        cdsTrace("No mapping check: cannot write", files->useLog);
        return;
    }
    char* option = nullptr;
    strSet(&option, "-Xlog:");
    strAppend(&option, logTag);
    strAppend(&option, "=info:file=\"");
    strAppend(&option, files->useLog);
    strAppend(&option, "\":none:filecount=0"); // no rotation of the file made here
    strListAddJoined(options, option);
    strFree(&option);
    strSet(&exitUsedArchive, archive);
    strSet(&exitUseLog, files->useLog);
    strSet(&exitUseBase, files->base);
    exitMappedMarker = marker;
    finishAtExitOnce();
}

// JDK 25 and later: the ahead-of-time cache. The training run records a configuration in
// this process; the cache is made from it by the runtime's java in the background, since the
// JVM's own one-step form runs that java at exit with its output on the user's console.
void addAotCacheOptions(CdsFiles* files, const char* jreHome, StringList* options) {
    // openCdsFiles has collected a creation that finished.
    if (archiveFileIsComplete(files->finalAot, staticArchiveMagic)) {
        cdsTrace("Using AOT cache", files->finalAot);
        strListAddJoined(options, "-XX:AOTCache=", files->finalAot);
        strListAddJoined(options, "-Xlog:aot*=off,cds*=off");
        useArchive(options, files, files->finalAot, "aot", "Mapped static  region #2");
        return;
    }
    if (!claimCdsFiles(files))
        return;
    if (!reserveRoom(files, files->tempAotConfiguration))
        return;
    strSet(&exitOwnerBase, files->base);
    char* java = nullptr;
    strSet(&java, jreHome);
    strAppend(&java, platformJavaCommandRelPath);
    strListFree(&exitCreateCommand.count, &exitCreateCommand.items);
    strListAdd(&exitCreateCommand.count, &exitCreateCommand.items, java, "-XX:AOTMode=create",
               (const char*)nullptr);
    char* option = nullptr;
    strSet(&option, "-XX:AOTConfiguration=");
    strAppend(&option, files->tempAotConfiguration);
    strListAdd(&exitCreateCommand.count, &exitCreateCommand.items, option, (const char*)nullptr);
    strSet(&option, "-XX:AOTCache=");
    strAppend(&option, files->tempAot);
    strListAdd(&exitCreateCommand.count, &exitCreateCommand.items, option, (const char*)nullptr);
    strFree(&option);
    // Only the options that decide the cache's shape, so that it matches the runs that use it:
    // not the application's own arguments nor the training run's logging and diagnostics.
    for (int i = 0; i < options->count; i++)
        if (isArchiveShapeOption(options->items[i]))
            strListAdd(&exitCreateCommand.count, &exitCreateCommand.items, options->items[i],
                       (const char*)nullptr);
    strSet(&exitAotConfiguration, files->tempAotConfiguration);
    strSet(&exitCreateLog, files->tempAotLog);
    strFree(&java);
    finishAtExitOnce();

    cdsTrace("Recording AOT configuration", files->tempAotConfiguration);
    strListAddJoined(options, "-XX:AOTMode=record");
    strListAddJoined(options, "-XX:AOTConfiguration=", files->tempAotConfiguration);
    strListAddJoined(options, "-Xlog:aot*=off,cds*=off");
    // The record run prints its result line on the VM's own output, which no -Xlog setting
    // quiets; turning that output off would hide the VM's warnings and its reason for ending.
    dropJvmOutputLines("AOTConfiguration recorded: ");
}

// JDK 13 to 18: the dynamic archive is written at exit under a temporary name, renamed into
// place once the VM has finished it.
void addDynamicArchiveOptions(CdsFiles* files, StringList* options) {
    if (archiveFileIsComplete(files->finalJsa, dynamicArchiveMagic)) {
        cdsTrace("Using archive", files->finalJsa);
        strListAddJoined(options, "-XX:SharedArchiveFile=", files->finalJsa);
        useArchive(options, files, files->finalJsa, "cds", "Mapped dynamic region #2");
    } else {
        if (!openTempArchiveDir(files)) {
            cdsTrace("No archive: cannot make a private directory in the temporary directory",
                     files->dir);
            return;
        }
        strSet(&exitTempArchiveDir, files->tempJsaDir);
        finishAtExitOnce();
        if (!claimCdsFiles(files) || !reserveRoom(files, files->tempJsa))
            return;
        strSet(&exitOwnerBase, files->base);
        cdsTrace("Creating archive at exit", files->tempJsa);
        strListAddJoined(options, "-XX:ArchiveClassesAtExit=", files->tempJsa);
        strSet(&exitTempArchive, files->tempJsa);
        strSet(&exitArchiveBase, files->base);
    }
    finishAtExitOnce();
    strListAddJoined(options, "-Xshare:auto");
    strListAddJoined(options, "-Xlog:cds*=off");
}

// JDK 19 to 24: the VM keeps the archive itself, rebuilding one that does not fit.
void addAutoArchiveOptions(const CdsFiles* files, StringList* options) {
    int complete = archiveFileIsComplete(files->finalJsa, dynamicArchiveMagic);
    // The VM writes it at exit, and ends with 1 when it cannot.
    if (!complete && !claimCdsFiles((CdsFiles*)files))
        return;
    if (!complete) {
        strSet(&exitOwnerBase, files->base);
        finishAtExitOnce();
    }
    cdsTrace(complete ? "Using archive" : "Creating archive at exit", files->finalJsa);
    strListAddJoined(options, "-XX:+AutoCreateSharedArchive");
    strListAddJoined(options, "-XX:SharedArchiveFile=", files->finalJsa);
    strListAddJoined(options, "-Xshare:auto");
    strListAddJoined(options, "-Xlog:cds*=off");
}
} // namespace

char* appCdsClassPath(const char* classPath) {
    archiveWanted = 0;
    strFree(&archivedClassPath);
    char* copy = nullptr;
    if (!hasOption("-useAppCds")) {
        strSet(&copy, classPath);
        return copy;
    }
    char* blocking = nullptr;
    char* archivable = archivableClassPath(classPath, &blocking);
    if (!archivable) {
        // Leaving the directory out would hide its files from the application.
        cdsTrace("No archive: the class path holds a directory with files to load", blocking);
        strFree(&blocking);
        strSet(&copy, classPath);
        return copy;
    }
    archiveWanted = 1;
    strSet(&archivedClassPath, archivable);
    cdsTrace("Class path for the archive", archivable);
    return archivable;
}

void addAppCdsOptions(const char* jreHome, StringList* options) {
    if (!archiveWanted || !options)
        return;
    archiveWanted = 0;
    if (const char* given = userSharingOption(options)) {
        cdsTrace("No archive: the JVM options hold", given);
        return;
    }
    if (const char* given = optionWithoutArchive(options)) {
        cdsTrace("No archive: the JVM makes none with", given);
        return;
    }
    int version = runtimeJavaVersion(jreHome);
    if (version < 13) {
        char* releaseFile = runtimeReleaseFile(jreHome);
        cdsTrace(version == 0 ? "No archive: no JAVA_VERSION in"
                              : "No archive: dynamic archives need Java 13 or later, see",
                 releaseFile);
        strFree(&releaseFile);
        return;
    }
    int useAot = version >= 25;
    if (useAot && !javaCommandExists(jreHome)) {
        // A runtime linked without its commands: the dynamic archive needs none.
        cdsTrace("No java command for the AOT cache, using a dynamic archive instead", jreHome);
        useAot = 0;
    }
    if (!useAot && !baseArchivesExist(jreHome, version)) {
        cdsTrace("No archive: the runtime has no base CDS archive beside its JVM library", jreHome);
        return;
    }
    CdsFiles files;
    // From 19 on the VM names and checks its dynamic archive itself.
    int sized = useAot || version < 19;
    if (!openCdsFiles(&files, jreHome, archivedClassPath, options, useAot ? ".aot" : ".jsa", sized))
        return;
    if (files.privateDir) {
        strSet(&exitPrivateDir, files.privateDir);
        finishAtExitOnce();
    }
    if (useAot)
        addAotCacheOptions(&files, jreHome, options);
    else if (version >= 19)
        addAutoArchiveOptions(&files, options);
    else
        addDynamicArchiveOptions(&files, options);
    closeCdsFiles(&files);
}

void appCdsStartFailed() {
    startFailed = 1;
}

void appCdsJvmCreated(JNIEnv* env) {
    vmCreated = 1;
    if (!exitRoomFile || !env)
        return;
    jclass fileClass = env->FindClass("java/io/File");
    jmethodID init =
        fileClass ? env->GetMethodID(fileClass, "<init>", "(Ljava/lang/String;)V") : nullptr;
    jmethodID deleteOnExit =
        fileClass ? env->GetMethodID(fileClass, "deleteOnExit", "()V") : nullptr;
    jstring path = init && deleteOnExit ? newJavaString(env, exitRoomFile) : nullptr;
    jobject file = path ? env->NewObject(fileClass, init, path) : nullptr;
    if (file)
        env->CallVoidMethod(file, deleteOnExit);
    if (env->ExceptionCheck()) {
        env->ExceptionClear();
        // Nothing holds the room back from the VM then.
        platformRemoveFile(exitRoomFile);
    }
    if (file)
        env->DeleteLocalRef(file);
    if (path)
        env->DeleteLocalRef(path);
    if (fileClass)
        env->DeleteLocalRef(fileClass);
}
