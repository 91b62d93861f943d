// The operating-system services in a browser tab: SdlOs over SDL2's
// Emscripten backend (canvas, keys by physical code, pointer lock, focus,
// title), plus what a page needs on top. The game's loop never returns, so the
// first look at the message queue after a frame or a sleep hands the page its
// turn until the next animation frame; events arrive there. A message box is an
// overlay on the page instead of a modal dialog.
#pragma once

#include <cstdint>
#include <string>

#include "platform/SdlOs.h"

class BrowserOs : public SdlOs {
 public:
  bool PeekMessage(OsMessage* message) override;
  void MessageBox(const std::string& text, const std::string& reason = {}) override;
  void Sleep(uint32_t milliseconds) override;

 private:
  bool draining = false;  // the last look found a message: the frame has not run yet
};
