// The longest survival so far, kept across runs in the player's data folder
// as one line of text. A file that is unreadable, corrupt or cannot be
// written is reported once on stderr and otherwise ignored: the game never
// stops over it, and a failed write leaves the old file whole.
#pragma once

#include <string>

class BestTime {
 public:
  // folder ends with a separator; empty keeps nothing.
  explicit BestTime(const std::string& folder);

  bool Known() const { return known; }
  float Seconds() const { return seconds; }

  // A finished game; true when it beats the best (which is then saved).
  bool Record(float survived);

  const std::string& Path() const { return path; }

 private:
  void Load();
  void Save();

  std::string path;
  bool known = false;
  float seconds = 0;
};

// "Best: 41.2 seconds".
std::string BestTimeText(float seconds);
