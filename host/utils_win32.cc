/*
 * Reads the process's UTF-16 command line and leaves the splitting to ArgumentsFromCommandLine.
 */
#include <windows.h>

#include "host/command_line_win32.h"
#include "host/utils.h"

std::vector<std::string> GetCommandLineArguments() {
  return ArgumentsFromCommandLine(GetCommandLineW());
}
