// What OpenGL a window's driver offers when it refuses the 3.3 core context
// the game asks for: the report names the version a player's system has.
#pragma once

#include <string>

struct SDL_Window;

// The GL_VERSION text of the current context ("3.0 Mesa 22.3.6"), or "" when
// none is current.
std::string CurrentGlVersion();

// Makes a context with the driver's defaults on window, reads its version and
// deletes it again; "" when even that fails. Resets SDL's GL attributes.
std::string DefaultGlVersion(SDL_Window* window);
