# Use ccache for every compile when it is installed: JUCE's large translation units are then
# rebuilt from the cache after a clean or a fresh configure.
find_program(BX_CCACHE ccache)
if(BX_CCACHE)
    set(CMAKE_C_COMPILER_LAUNCHER "${BX_CCACHE}")
    set(CMAKE_CXX_COMPILER_LAUNCHER "${BX_CCACHE}")
endif()
