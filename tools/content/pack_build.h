// Runs the planned jobs in a pool of worker processes, skipping every file whose
// recipe is unchanged since the last build, and writes the manifest and licences.
#pragma once

#include <string>
#include <vector>

#include "tools/content/pack_plan.h"

namespace pack {

struct BuildOptions {
    std::string outDir;
    int workers = 2;
    bool verbose = false;
    std::vector<std::string> extraFonts;  // languages' fonts, beside the pack's two
};

struct BuildReport {
    int built = 0;
    int unchanged = 0;
    std::vector<std::string> failures;  // "file: reason"
};

BuildReport buildPack(const std::vector<Job>& jobs, const Sources& sources, const BuildOptions& options);

// The fontconfig setup that lets rsvg-convert find the pack's fonts (and no others).
void useFontsOf(const Sources& sources, const std::string& stateDir,
                const std::vector<std::string>& extraFonts = {});

// Runs argv in dir with output to logFile; returns the exit status (-1 when it could not start).
int runProcess(const Argv& argv, const std::string& dir, const std::string& logFile);

std::string hashHex(const std::string& data);

}  // namespace pack
