# Locates the JUCE 8 source tree. Point BX_JUCE_DIR at any JUCE 8 checkout; by default the tree
# that scripts/setup unpacks from Debian's source package is used.
set(BX_JUCE_DIR "${CMAKE_SOURCE_DIR}/.deps/juce" CACHE PATH "Path to a JUCE 8 source tree")

if(NOT EXISTS "${BX_JUCE_DIR}/CMakeLists.txt")
    message(FATAL_ERROR
        "No JUCE source tree at '${BX_JUCE_DIR}'. Run scripts/setup, or configure with "
        "-DBX_JUCE_DIR=/path/to/JUCE.")
endif()

add_subdirectory("${BX_JUCE_DIR}" "${CMAKE_BINARY_DIR}/juce" EXCLUDE_FROM_ALL)

# JUCE's configuration, the same for every target that includes JUCE's headers, in the product
# and beside it. What differs between the two (plug-in hosting) is set where each is built.
add_library(bx_juce_settings INTERFACE)
target_compile_definitions(bx_juce_settings INTERFACE
    JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_USE_FLAC=0
    JUCE_USE_OGGVORBIS=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_SILENCE_XCODE_15_LINKER_WARNING=1)
