#include "tools/config/config.h"

int main(int argc, char** argv) { return RunConfig(argc, argv, stdout, stderr); }
