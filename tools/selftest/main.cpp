#include <cstdio>

#include "tools/selftest/selftest.h"

int main(int argc, char** argv) { return RunSelftest(argc, argv, stdout, stderr); }
