/*
 * Runs the tool inside the test process on two temporary streams, then turns its status and the
 * text of both streams into a RunResult.
 */
#include "tools/preview/tests/run_tool.h"

#include <cstdio>

#include "tools/preview/preview.h"

namespace {

std::string ReadStream(FILE* stream) {
  std::string text;
  // The tool leaves the stream positioned after its last write, so reading must start over from
  // the beginning.
  std::rewind(stream);
  int c;
  while ((c = std::fgetc(stream)) != EOF) text.push_back(static_cast<char>(c));
  std::fclose(stream);
  return text;
}

}  // namespace

RunResult RunTool(const std::vector<std::string>& args) {
  std::vector<const char*> argv{"zqk-preview"};
  // Only pointers are stored, so `args` must outlive the RunPreview call.
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  FILE* out = std::tmpfile();
  FILE* err = std::tmpfile();
  const int status = RunPreview(int(argv.size()), argv.data(), out, err);
  return RunResult{status, ReadStream(out), ReadStream(err)};
}
