// Where the game's content is: the working directory when it has content,
// else the executable's own folder (a build tree), else the installed data
// folder found relative to the executable, so an install can be moved. The
// game changes into that folder once at start-up and keeps every content
// path relative.
#pragma once

#include <string>
#include <vector>

// Whether folder holds content: at least one of the shader files.
bool HasContent(const std::string& folder);

// The folders to try, in order: the working directory ("."), the
// executable's folder, then dataFromExecutable resolved against it.
std::vector<std::string> ContentFolderCandidates(const std::string& executableFolder,
                                                 const std::string& dataFromExecutable);

// The first candidate with content; "" when none has any.
std::string ChooseContentFolder(const std::vector<std::string>& candidates);

// Changes into the content folder found from the running executable
// (SDL_GetBasePath); stays in the working directory when none has content.
void EnterContentFolder(const std::string& dataFromExecutable);

// The working directory as an absolute path, for reports.
std::string WorkingFolder();
