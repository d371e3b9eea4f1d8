/*
 * Writes each warning as one prefixed stderr line, flushed by std::endl.
 */
#include "Failure.h"

#include <iostream>

namespace bxhost
{
void warn (const std::string& message)
{
    std::cerr << "bx-host: warning: " << message << std::endl;
}
}
