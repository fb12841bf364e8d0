// A temporary installation root/bin/Tool.exe for the tests of the settings, started from
// root/cwd, with progArgs holding the program alone. Everything is put back afterwards: the
// current directory, the program name (the other tests log beside the test binary) and the
// path options.
#pragma once

#include "platform/platform.h"
#include "settings/prog_args.h"
#include "settings/prog_names.h"
#include "support/strings.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

class InstallTree {
  public:
    InstallTree() {
        namespace fs = std::filesystem;
        root =
            fs::temp_directory_path() / ("install-tree-" + std::to_string(std::random_device{}()));
        fs::remove_all(root);
        fs::create_directories(root / "bin");
        fs::create_directories(root / "cwd");
        savedCwd = fs::current_path();
        fs::current_path(root / "cwd");
        const char* name = getProgBaseName();
        savedBaseName = name ? name : "";
        setProgBaseName((root / "bin" / "Tool.exe").string().c_str());
        baseDir = getProgBaseDir();
        strListFree(&progArgs.count, &progArgs.items);
        strListAdd(&progArgs.count, &progArgs.items, "Tool", (const char*)nullptr);
        platformSetEnv("MAKERELATIVEPATHS", nullptr);
        platformSetEnv("MAKEABSOLUTEPATHS", nullptr);
    }
    ~InstallTree() {
        std::filesystem::current_path(savedCwd);
        setProgBaseName(savedBaseName.c_str());
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
        strListFree(&progArgs.count, &progArgs.items);
    }
    InstallTree(const InstallTree&) = delete;
    InstallTree& operator=(const InstallTree&) = delete;

    void mkdir(const std::string& rel) { std::filesystem::create_directories(root / rel); }
    void file(const std::string& rel, const std::string& text = "x") {
        std::filesystem::create_directories((root / rel).parent_path());
        std::ofstream(root / rel, std::ios::binary) << text;
    }
    void arg(const char* a) { strListAdd(&progArgs.count, &progArgs.items, a, (const char*)0); }
    std::string log() const {
        std::ifstream in(root / "bin" / "Tool.log.txt");
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    std::filesystem::path root;
    std::string baseDir; // the launcher's directory, with its trailing separator

  private:
    std::filesystem::path savedCwd;
    std::string savedBaseName;
};
