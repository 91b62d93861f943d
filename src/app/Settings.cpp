// The game's keys over the settings file's lines (app/IniText.h): each known
// key read through its row of the table, every other line warned about.
#include "app/Settings.h"

#include <charconv>
#include <ostream>

#include "platform/Files.h"

namespace {

// Maps settings to and from text through one table, SettingKeys(), whose rows carry a reader and a
// writer for one member of Settings. LoadSettings reads the file and hands its text to
// ParseSettings, which starts from the defaults and applies the lines whose key and value are
// accepted. In the other direction, SettingsEdits compares two Settings by their written text, and
// SettingsFile::Save sends only those differences to the file. SettingsFile keeps the values in
// use apart from the ones last saved, and that pair decides what a save writes.
bool ParseBool(const std::string& value, bool* out) {
  if (value == "true" || value == "1" || value == "yes" || value == "on") {
    *out = true;
    return true;
  }
  if (value == "false" || value == "0" || value == "no" || value == "off") {
    *out = false;
    return true;
  }
  return false;
}

bool ParseInt(const std::string& value, int low, int high, int* out) {
  const char* begin = value.data();
  const char* end = begin + value.size();
  int number = 0;
  const auto [rest, error] = std::from_chars(begin, end, number);
  // The whole text must be the number: "12px" stops before the end, and a value too big for int
  // comes back as an error. The target is written only after the range check, so a refused value
  // leaves it as it was.
  if (error != std::errc() || rest != end || begin == end || number < low || number > high)
    return false;
  *out = number;
  return true;
}

// A true/false key.
template <bool Settings::*member>
SettingKey FlagKey(const char* section, const char* key) {
  // The member is a template argument, not a capture, so these lambdas convert to the plain
  // function pointers SettingKey holds.
  return {section, key, [](const Settings& s) { return std::string(s.*member ? "true" : "false"); },
          [](const std::string& value, Settings* s, std::string* mustBe) {
            *mustBe = "true or false";
            return ParseBool(value, &(s->*member));
          }};
}

// A whole number from low to high.
template <int Settings::*member, int low, int high>
SettingKey NumberKey(const char* section, const char* key) {
  return {section, key, [](const Settings& s) { return std::to_string(s.*member); },
          [](const std::string& value, Settings* s, std::string* mustBe) {
            *mustBe = "a whole number from " + std::to_string(low) + " to " + std::to_string(high);
            return ParseInt(value, low, high, &(s->*member));
          }};
}

// The comparison is exact, so letter case counts. The pointer returned stays valid because the
// table is static and const.
const SettingKey* KeyNamed(const std::string& section, const std::string& key) {
  for (const SettingKey& known : SettingKeys())
    if (section == known.section && key == known.key) return &known;
  return nullptr;
}

}  // namespace

const std::vector<SettingKey>& SettingKeys() {
  // Rows of one section must stay next to each other: SettingsText starts a new heading whenever
  // the section changes, so a stray row would repeat one.
  static const std::vector<SettingKey> keys{
      FlagKey<&Settings::fullscreen>("display", "fullscreen"),
      FlagKey<&Settings::vsync>("display", "vsync"),
      NumberKey<&Settings::width, kMinWindowSide, kMaxWindowSide>("display", "width"),
      NumberKey<&Settings::height, kMinWindowSide, kMaxWindowSide>("display", "height"),
      NumberKey<&Settings::volume, 0, 100>("sound", "volume"),
      FlagKey<&Settings::aidClock>("aids", "clock"),
      FlagKey<&Settings::aidMarks>("aids", "marks"),
      FlagKey<&Settings::aidPointer>("aids", "pointer"),
      FlagKey<&Settings::aidFeedback>("aids", "feedback"),
      FlagKey<&Settings::aidHowToPlay>("aids", "howtoplay"),
      FlagKey<&Settings::played>("aids", "played"),
      FlagKey<&Settings::chaseCamera>("camera", "chase"),
  };
  return keys;
}

Settings ParseSettings(const std::string& text, const std::string& name, std::ostream& warnings) {
  // Begins at the defaults, so a key that is absent or refused keeps its default value.
  Settings settings;
  const auto warn = [&](int line, const std::string& what) {
    warnings << "cogmire: " << name << " line " << line << ": " << what << "; ignored\n";
  };
  const IniText ini(text);
  for (const IniText::Line& line : ini.Lines()) {
    if (line.kind == IniText::Kind::Refused) warn(line.number, line.problem);
    if (line.kind != IniText::Kind::Setting) continue;
    const std::string where = line.section + "." + line.key;
    const SettingKey* key = KeyNamed(line.section, line.key);
    std::string mustBe;
    if (!key) {
      // The reader in the next condition does the storing as well as the check, and it fills
      // mustBe before it parses, so the warning has its wording when the value is refused.
      warn(line.number, "unknown setting " + where);
    } else if (!key->read(line.value, &settings, &mustBe)) {
      warn(line.number, where + " must be " + mustBe + ", not '" + line.value + "'");
    }
  }
  return settings;
}

Settings LoadSettings(const std::string& path, std::ostream& warnings) {
  std::string text, reason;
  if (path.empty()) return {};
  if (!ReadUserFile(path, &text, &reason)) {
    // An empty reason stands for a file that is not there, which passes in silence.
    if (!reason.empty())
      warnings << "cogmire: cannot read " << path << ": " << reason
               << "; using the defaults (the file is left as it is)\n";
    return {};
  }
  return ParseSettings(text, path, warnings);
}

std::vector<IniEdit> SettingsEdits(const Settings& from, const Settings& to) {
  std::vector<IniEdit> edits;
  for (const SettingKey& key : SettingKeys()) {
    const std::string value = key.write(to);
    // Going from width 1280 to 1600 yields the single edit display, width, "1600"; equal settings
    // yield an empty list.
    if (value != key.write(from)) edits.push_back({key.section, key.key, value});
  }
  return edits;
}

std::string SettingsText(const Settings& settings) {
  std::string text = "# Cogmire settings; the command line overrides them.\n";
  std::string section;
  for (const SettingKey& key : SettingKeys()) {
    // section starts out empty, so the first row always writes its heading.
    if (key.section != section) text += "[" + (section = key.section) + "]\n";
    text += std::string(key.key) + " = " + key.write(settings) + "\n";
  }
  return text;
}

// Members are initialised in the order the class declares them: values, path, saved. values reads
// the parameter before it is moved from, and saved copies the loaded values; declaring path ahead
// of values would load from a moved-from string.
SettingsFile::SettingsFile(std::string path, std::ostream& warnings)
    : values(LoadSettings(path, warnings)), path(std::move(path)), saved(values) {}

bool SettingsFile::Save(std::string* reason) {
  const std::vector<IniEdit> edits = SettingsEdits(saved, values);
  // With nothing changed there is nothing to write, so this succeeds before the path is looked at.
  if (edits.empty()) return true;
  if (path.empty()) {
    *reason = "there is no configuration folder (neither XDG_CONFIG_HOME nor HOME is set)";
    return false;
  }
  if (!EditIniFile(path, edits, reason, SettingsText(saved))) return false;
  // Updated only after the write succeeded, so a failed save leaves the difference in place and
  // the next Save tries it again.
  saved = values;
  return true;
}

// Only the window's size and modes are carried over; the other options keep the defaults of
// CommandLineOptions.
CommandLineOptions OptionsFrom(const Settings& settings) {
  CommandLineOptions options;
  options.width = settings.width;
  options.height = settings.height;
  options.fullscreen = settings.fullscreen;
  options.vsync = settings.vsync;
  return options;
}
