// The preview tool's whole run, called in-process, with what it printed.
#pragma once

#include <string>
#include <vector>

struct RunResult {
  int status;
  std::string out;
  std::string err;
};

// RunPreview with `args` after the program name.
RunResult RunTool(const std::vector<std::string>& args);
