// What the fuzz targets share: the program's modules joined up, a private
// scratch folder as the current directory (the readers of the data files
// open them there), the input written as a file, and a small machine record
// naming a game.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "driver.h"
#include "host/fileio.h"
#include "host/modules.h"
#include "zyla.h"

namespace fuzz {

inline std::string &scratch_dir()
{
    static std::string dir;
    return dir;
}

inline void remove_scratch()
{
    if (scratch_dir().empty())
        return;
    std::string cmd = "rm -rf '" + scratch_dir() + "'";
    if (chdir("/") != 0 || system(cmd.c_str()) != 0)
        fprintf(stderr, "could not remove %s\n", scratch_dir().c_str());
}

// The fuzzer's own path arguments (inputs, corpus folders, the artifact
// prefix) made absolute, as the target changes its directory.
inline void absolute_paths(int *argc, char ***argv)
{
    char cwd[4096];
    if (!argc || !argv || !getcwd(cwd, sizeof cwd))
        return;
    static const char *const flags[] = {"-artifact_prefix=", "-exact_artifact_path=", "-dict="};
    for (int i = 1; i < *argc; i++) {
        std::string arg = (*argv)[i];
        size_t at = 0;
        if (arg[0] == '-') {
            at = std::string::npos;
            for (const char *f : flags)
                if (arg.rfind(f, 0) == 0)
                    at = strlen(f);
        }
        if (at == std::string::npos || at >= arg.size() || arg[at] == '/')
            continue;
        arg.insert(at, std::string(cwd) + "/");
        (*argv)[i] = strdup(arg.c_str());
    }
}

// Joins the modules up, makes the scratch folder and enters it; console
// chatter of the readers goes to /dev/null unless ZYLA_FUZZ_VERBOSE is set.
inline void start(const char *name, int *argc, char ***argv)
{
    absolute_paths(argc, argv);
    modules_register();
    std::string tmpl = std::string("/tmp/zyla-fuzz-") + name + "-XXXXXX";
    if (!mkdtemp(tmpl.data()) || chdir(tmpl.c_str()) != 0) {
        perror("fuzz scratch folder");
        exit(1);
    }
    scratch_dir() = tmpl;
    atexit(remove_scratch);
    if (!getenv("ZYLA_FUZZ_VERBOSE") && !freopen("/dev/null", "w", stdout))
        exit(1);
}

inline void write_file(const std::string &path, const uint8_t *data, size_t size)
{
    FILE *f = fopen(path.c_str(), "wb");
    if (!f || fwrite(data, 1, size, f) != size || fclose(f) != 0) {
        perror(path.c_str());
        exit(1);
    }
    stat_cache_flush();
}

// The folder ZYLA_FUZZ_SEEDS names, when the target is asked to write its
// seed inputs there (and end) instead of fuzzing.
inline const char *seed_dir() { return getenv("ZYLA_FUZZ_SEEDS"); }

inline void write_seed(const char *name, const void *data, size_t size)
{
    std::string path = std::string(seed_dir()) + "/" + name;
    FILE *f = fopen(path.c_str(), "wb");
    if (!f || fwrite(data, 1, size, f) != size || fclose(f) != 0) {
        perror(path.c_str());
        exit(1);
    }
}

inline std::string read_file(const std::string &path)
{
    std::string out;
    if (FILE *f = fopen(path.c_str(), "rb")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, f)) > 0)
            out.append(buf, n);
        fclose(f);
    }
    return out;
}

// A machine record for a game of the given name (no CPUs, no sound).
struct GameMachine {
    GameRecord game{};
    MachineDescription desc{};
    RunningMachine machine{};

    explicit GameMachine(const char *name)
    {
        game.name = name;
        game.description = name;
        desc.refresh_rate_hz = 60;
        machine.gamedrv = &game;
        machine.drv = &desc;
        Machine = &machine;
    }
};

}  // namespace fuzz
