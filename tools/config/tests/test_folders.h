// Test helpers for folders on the real file system: emptied and made again
// before a test, removed with everything in them after it.
#pragma once

#include <string>

// Removes a folder and everything in it; a missing one is fine.
void RemoveFolder(const std::string& folder);

// `folder` removed with what it held and made again, empty; fails the
// calling test when it cannot be made. Returns `folder`.
std::string MakeEmptyFolder(const std::string& folder);
