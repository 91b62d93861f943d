// BrowserOs: the page's turn once a frame, and the message overlay.
#include "platform/BrowserOs.h"

#include <emscripten.h>

#include <cstdio>

// NOTE: the wait unwinds the whole call stack through Asyncify and resumes it
// from the animation frame callback; the link lists this import. The menu's
// Quit ends the program inside that callback, where the runtime's exit
// unwinds as an ExitStatus exception: it is the normal end, not an error.
EM_JS(void, cogmire_wait_for_frame, (), {
  // Marks for the page's timing: start-up done, and the first frame submitted.
  var waits = Module['framesWaited'] = (Module['framesWaited'] || 0) + 1;
  if (waits == 1) performance.mark('cogmire-loop-start');
  if (waits == 2) performance.mark('cogmire-first-frame');
  Asyncify.handleSleep(function(wakeUp) {
    requestAnimationFrame(function() {
      try {
        wakeUp();
      } catch (e) {
        if (!(e instanceof ExitStatus)) throw e;
      }
    });
  });
});

EM_JS(void, cogmire_show_message, (const char* text), {
  var box = document.getElementById('message');
  if (!box) return;
  box.textContent = UTF8ToString(text);
  box.hidden = false;
});

bool BrowserOs::PeekMessage(OsMessage* message) {
  if (!draining) cogmire_wait_for_frame();
  draining = SdlOs::PeekMessage(message);
  return draining;
}

void BrowserOs::MessageBox(const std::string& text, const std::string& reason) {
  std::fprintf(stderr, "%s\n", text.c_str());
  if (!reason.empty()) std::fprintf(stderr, "%s\n", reason.c_str());
  cogmire_show_message(reason.empty() ? text.c_str() : (text + "\n" + reason).c_str());
}

void BrowserOs::Sleep(uint32_t milliseconds) { emscripten_sleep(milliseconds); }
