// One build against another: frame_bench --baseline.
#pragma once

#include <filesystem>

#include "support/FrameBenchOptions.h"

// Runs the baseline's frame_bench and this one in turn, options.pairs times
// each, each with its own game folder (this build's is ownGame) and
// otherwise the same environment, and prints both builds' medians and ranges
// and their ratio. Refuses (status 2) when the two would share a folder.
int CompareWithBaseline(const FrameBenchOptions& options, const std::filesystem::path& ownGame);
