// The box a start-up failure shows: SDL's simple message box, shown by a
// child run of this program that the game waits for. In a child of its own
// the box shares nothing with the game's window and display connection, and
// the game can end it: SIGTERM or SIGINT while the box is up ends the box and
// its helpers (their own process group) and the game, with status 1. A game
// killed outright takes the box with it (the child's parent-death signal).
// In the browser there is no child: the page shows the text itself.
#pragma once

#include <string>

// The text of the box: the failure's line, then its reason after a blank
// line, so the player sees what stderr says.
std::string ErrorBoxText(const std::string& text, const std::string& reason);

// Shows the box and returns once it is closed; false when it could not be
// shown (no display), with stderr then the only report. Without
// RunAsErrorBox first (tests, tools), the box is shown in this process.
bool ShowErrorBox(const std::string& title, const std::string& text);

// First thing in the game's main. When this run was started to show a box,
// shows it and returns true with the run's exit status; otherwise returns
// false, and boxes of this run are shown by a child run of the program.
bool RunAsErrorBox(int argc, char** argv, int* exitStatus);
