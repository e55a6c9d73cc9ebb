/*
 * Hands the command line and standard streams to RunPreview; its result is the exit status.
 */
#include <cstdio>

#include "tools/preview/preview.h"

int main(int argc, char** argv) { return RunPreview(argc, argv, stdout, stderr); }
