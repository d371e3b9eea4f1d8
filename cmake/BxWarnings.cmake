# Warnings for the project's own code (JUCE's sources are compiled without them).
add_library(bx_warnings INTERFACE)
target_compile_options(bx_warnings INTERFACE
    $<$<CXX_COMPILER_ID:GNU,Clang>:-Wall -Wextra -Wshadow -Wnon-virtual-dtor -Wno-missing-field-initializers>)
