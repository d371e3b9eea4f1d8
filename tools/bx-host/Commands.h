#pragma once

#include "Arguments.h"

namespace bxhost
{
// Each command reads its own arguments and returns the process's exit code.
int runInfo (Arguments& args);
int runRender (Arguments& args);
int runBench (Arguments& args);
int runDemo (Arguments& args);
}
