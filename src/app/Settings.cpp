// Settings through inih. The reader hands inih one line at a time and counts
// them, so each warning can name its line.
//
// NOTE: a browser tab has no configuration folder (UserConfigFolder is empty
// there), so the page reads no file and is built without the reader.
#include "app/Settings.h"

#ifndef __EMSCRIPTEN__
#include <ini.h>
#endif

#include <charconv>
#include <cstring>
#include <ostream>
#include <sstream>

#include "platform/Files.h"

namespace {

#ifndef __EMSCRIPTEN__
struct Reader {
  std::istringstream lines;
  int line = 0;
};

// Stands in for fgets as inih's line source: fills the buffer and returns it, or null at the end
// of the text. A last line without a newline is still delivered, because getline fails only when
// it extracts nothing.
char* ReadLine(char* buffer, int size, void* stream) {
  auto* reader = static_cast<Reader*>(stream);
  if (size <= 1 || !reader->lines.getline(buffer, size)) {
    // NOTE: a line longer than the buffer sets failbit; take the rest of
    // it as the next piece rather than stopping there.
    if (size <= 1 || reader->lines.eof() || reader->lines.bad()) return nullptr;
    // With failbit left set, every later getline would fail at once and the rest of the file would
    // be lost.
    reader->lines.clear();
    return buffer;
  }
  ++reader->line;
  return buffer;
}

// The state inih passes through to Handle. Warn takes its line number from the reader, which is
// right because inih calls the handler before asking for the next line. name and warnings point at
// the caller's objects, which must outlive the parse.
struct Parse {
  Reader reader;
  Settings settings;
  const std::string* name;
  std::ostream* warnings;

  void Warn(const std::string& what) const {
    *warnings << "cogmire: " << *name << " line " << reader.line << ": " << what << "; ignored\n";
  }
};

// The spellings are matched exactly, so "True" is refused. On refusal out is left alone, and the
// setting keeps its earlier value.
bool ParseBool(const char* value, bool* out) {
  if (std::strcmp(value, "true") == 0 || std::strcmp(value, "1") == 0 ||
      std::strcmp(value, "yes") == 0 || std::strcmp(value, "on") == 0) {
    *out = true;
    return true;
  }
  if (std::strcmp(value, "false") == 0 || std::strcmp(value, "0") == 0 ||
      std::strcmp(value, "no") == 0 || std::strcmp(value, "off") == 0) {
    *out = false;
    return true;
  }
  return false;
}

bool ParseInt(const char* value, int low, int high, int* out) {
  const char* end = value + std::strlen(value);
  int number = 0;
  const auto [rest, error] = std::from_chars(value, end, number);
  // The whole value must be consumed: "1280px" stops at the p and is refused, as are an empty
  // value, a leading plus and a number too large for int. out is written only after every check,
  // so a refused value leaves the default or an earlier valid one in place.
  if (error != std::errc() || rest != end || value == end || number < low || number > high)
    return false;
  *out = number;
  return true;
}

int Handle(void* user, const char* section, const char* key, const char* value) {
  auto* parse = static_cast<Parse*>(user);
  Settings& s = parse->settings;
  // Section and key are joined so one comparison settles both. A key above the first section
  // header has an empty section, so "width" there becomes ".width" and is reported as unknown.
  // When a key is repeated, the last valid value wins.
  const std::string where = std::string(section) + "." + key;
  const auto badBool = [&] { parse->Warn(where + " must be true or false, not '" + value + "'"); };
  const auto badInt = [&](int low, int high) {
    parse->Warn(where + " must be a whole number from " + std::to_string(low) + " to " +
                std::to_string(high) + ", not '" + value + "'");
  };
  if (where == "display.fullscreen") {
    if (!ParseBool(value, &s.fullscreen)) badBool();
  } else if (where == "display.vsync") {
    if (!ParseBool(value, &s.vsync)) badBool();
  } else if (where == "display.width") {
    if (!ParseInt(value, kMinWindowSide, kMaxWindowSide, &s.width))
      badInt(kMinWindowSide, kMaxWindowSide);
  } else if (where == "display.height") {
    if (!ParseInt(value, kMinWindowSide, kMaxWindowSide, &s.height))
      badInt(kMinWindowSide, kMaxWindowSide);
  } else if (where == "sound.volume") {
    if (!ParseInt(value, 0, 100, &s.volume)) badInt(0, 100);
  } else {
    parse->Warn("unknown setting " + where);
  }
  // inih takes zero as an error on that line, which would make ParseSettings add its own warning
  // to the one already given.
  return 1;  // every problem is reported here, none stops the reading
}
#endif

}  // namespace

#ifndef __EMSCRIPTEN__
Settings ParseSettings(const std::string& text, const std::string& name, std::ostream& warnings) {
  Parse parse;
  parse.reader.lines.str(text);
  parse.name = &name;
  parse.warnings = &warnings;
  // The result is 0 when inih accepted everything, otherwise the first line it refused, so only
  // that one is named even if several are malformed.
  const int firstError = ini_parse_stream(ReadLine, &parse.reader, Handle, &parse);
  // What inih itself refuses (a line that is no section, key or comment).
  if (firstError > 0)
    warnings << "cogmire: " << name << " line " << firstError << ": not a setting; ignored\n";
  return parse.settings;
}
#endif

Settings LoadSettings(const std::string& path, std::ostream& warnings) {
  std::string text, reason;
  if (path.empty()) return {};
#ifdef __EMSCRIPTEN__
  (void)warnings;
  return {};
#else
  if (!ReadUserFile(path, &text, &reason)) {
    // A failure without a reason passes silently; one with a reason is reported. Both end in the
    // defaults.
    if (!reason.empty())
      warnings << "cogmire: cannot read " << path << ": " << reason << "; using the defaults\n";
    return {};
  }
  return ParseSettings(text, path, warnings);
#endif
}

// The sections, keys and true/false spellings must match what Handle and ParseBool accept, or a
// saved file would bring warnings when next loaded. A new setting needs a line in both places.
std::string SettingsText(const Settings& settings) {
  std::ostringstream text;
  text << "# Cogmire settings; the command line overrides them.\n"
       << "[display]\n"
       << "fullscreen = " << (settings.fullscreen ? "true" : "false") << "\n"
       << "vsync = " << (settings.vsync ? "true" : "false") << "\n"
       << "width = " << settings.width << "\n"
       << "height = " << settings.height << "\n"
       << "[sound]\n"
       << "volume = " << settings.volume << "\n";
  return text.str();
}

// The file is replaced by freshly made text, so comments and unknown keys the player had added do
// not survive a save.
bool SaveSettings(const std::string& path, const Settings& settings, std::string* reason) {
  return WriteFileAtomically(path, SettingsText(settings), reason);
}

// Only the window size and the two display modes are copied; the volume has to be taken from the
// Settings themselves.
CommandLineOptions OptionsFrom(const Settings& settings) {
  CommandLineOptions options;
  options.width = settings.width;
  options.height = settings.height;
  options.fullscreen = settings.fullscreen;
  options.vsync = settings.vsync;
  return options;
}
