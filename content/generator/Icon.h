// The application icon: the cog of the title screen on a dark rounded tile,
// drawn at each size rather than scaled, so the teeth stay crisp at 48 px.
#pragma once

#include <string>

// The sizes written, in pixels; the desktop's icon theme and the window use them.
constexpr int kIconSizes[] = {48, 64, 128, 256};

// Writes dir + "cogmire-<size>.png" for every size (dir ends in a slash).
bool WriteIcons(const std::string& dir);
