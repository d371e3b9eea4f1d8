# Locates the JUCE 8 source tree. Point BX_JUCE_DIR at any JUCE 8 checkout; by default the tree
# that scripts/setup unpacks from Debian's source package is used.
set(BX_JUCE_DIR "${CMAKE_SOURCE_DIR}/.deps/juce" CACHE PATH "Path to a JUCE 8 source tree")

if(NOT EXISTS "${BX_JUCE_DIR}/CMakeLists.txt")
    message(FATAL_ERROR
        "No JUCE source tree at '${BX_JUCE_DIR}'. Run scripts/setup, or configure with "
        "-DBX_JUCE_DIR=/path/to/JUCE.")
endif()

add_subdirectory("${BX_JUCE_DIR}" "${CMAKE_BINARY_DIR}/juce" EXCLUDE_FROM_ALL)
