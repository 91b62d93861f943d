// The settings file's text, read line by line the way the player's editor
// left it, and edited one value at a time so that a save keeps every other
// byte: comments, blank lines, order, unknown keys and refused lines.
//
// A line ends at '\n' (a "\r\n" ending is read the same and kept). After its
// surrounding white space it is blank, a comment (';' or '#' first), a
// section "[name]", or a setting "key = value" ("key: value" too) whose value
// ends at a ';' that follows white space (an inline comment). Anything else
// is refused with a reason and kept as it is, and so is a line holding a NUL
// byte or longer than kMaxIniLineBytes. A UTF-8 BOM opening the text is
// skipped. A key given twice counts by its last line. Lines are counted
// from 1, every byte of the text included.
//
// How to call it (settings.ini has this one reader and this one writer):
//   Read:  IniText ini(text);
//          for (const IniText::Line& line : ini.Lines()) ...  // kind, number, section, key, value
//          const std::string* width = ini.Find("display", "width");
//   Edit:  ini.Set("display", "width", "1024");  // that line's value only; a missing key is
//          added at the end of its section, a missing section at the end of the text
//          std::string bytes = ini.Text();
//   Save:  EditIniFile(path, {{"display", "width", "1024"}}, &reason, fresh);
//          reads the file as it is now, sets each value and writes the result through
//          WriteFileAtomically (links followed); a file that exists but cannot be read is
//          left as it is and the save fails. Nothing is written when nothing changes.
// The game's own keys and their meaning are app/Settings.h, which calls this.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// A longer line is refused whole, as one bad line.
constexpr size_t kMaxIniLineBytes = 64 * 1024;

class IniText {
 public:
  enum class Kind { Blank, Comment, Section, Setting, Refused };
  struct Line {
    Kind kind = Kind::Blank;
    int number = 0;
    std::string section;  // the section the line is in (a Section line: its own)
    std::string key;      // Setting only
    std::string value;    // Setting only, without its white space or inline comment
    std::string problem;  // Refused only: why
    size_t begin = 0;     // the line's bytes in Text(): [begin, end), end past its '\n'
    size_t end = 0;
    size_t valueBegin = 0;  // Setting only: the value's bytes in Text()
    size_t valueEnd = 0;
  };

  explicit IniText(std::string text = "");

  const std::string& Text() const { return text; }
  const std::vector<Line>& Lines() const { return lines; }
  // The value of the last line setting section.key, or null.
  const std::string* Find(const std::string& section, const std::string& key) const;
  // Gives section.key the value; false (the text unchanged) when the value,
  // key or section cannot be written so that it reads back the same (a line
  // break, a NUL, white space around it, an inline comment in it).
  bool Set(const std::string& section, const std::string& key, const std::string& value);

 private:
  void Parse();
  const Line* Last(const std::string& section, const std::string& key) const;
  // Where a new key of section goes: past the section's last setting (or
  // its heading); npos when the section is not in the text.
  size_t EndOfSection(const std::string& section) const;
  std::string LineEnd() const;

  std::string text;
  std::vector<Line> lines;
};

struct IniEdit {
  std::string section, key, value;
};

// See "Save" above; a missing file starts as `fresh` (a commented list of
// the keys, say). False with the reason when the file cannot be read or
// written, or an edit cannot be written (the file is then untouched).
bool EditIniFile(const std::string& path, const std::vector<IniEdit>& edits, std::string* reason,
                 const std::string& fresh = "");
