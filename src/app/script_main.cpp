// vorlix-script: runs a script from a file, or from standard input when none or "-" is named.
#include "script_runner.h"

int main(int argc, char** argv) { return vorlix::ScriptMain(argc, argv, vorlix::AssetBytes); }
