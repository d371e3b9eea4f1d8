#pragma once

#include <stdexcept>
#include <string>

namespace bxhost
{
// Something the user asked for cannot be done: printed as one line, exit code 1.
struct Failure : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// The command line itself is wrong: printed as one line with a pointer to --help, exit code 2.
struct UsageError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// Warnings go to stderr at once, so that they appear before a long render starts.
void warn (const std::string& message);
}
