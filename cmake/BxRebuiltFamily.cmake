# Test binaries around one family library whose sources, and the JUCE modules it declares, are
# compiled again with options of the test's own, while the rest of JUCE is not rebuilt:
#
#   bx_add_tsan_test(NAME bx_tap_tsan_tests LIBRARY family_dsp SOURCES family/dsp/Test.cpp)
#     under ThreadSanitizer, so that every atomic and lock the library uses is seen;
#   bx_add_baseline_test(NAME bx_dsp_baseline_tests LIBRARY family_dsp SOURCES family/dsp/Test.cpp)
#     with the processor-dispatched forms switched off, so that the baseline x86-64 forms are
#     checked on a machine that would otherwise never run them.
find_package(Threads REQUIRED)

function(bx_add_rebuilt_family_test)
    cmake_parse_arguments(ARG "" "NAME;LIBRARY;LABEL" "SOURCES;OPTIONS;DEFINITIONS;LINK_OPTIONS;ENVIRONMENT" ${ARGN})

    get_target_property(library_sources ${ARG_LIBRARY} BX_FAMILY_SOURCES)
    get_target_property(modules ${ARG_LIBRARY} BX_FAMILY_MODULES)
    get_target_property(view ${ARG_LIBRARY} BX_FAMILY_INCLUDE_VIEW)
    get_target_property(modules_dir juce::juce_core INTERFACE_JUCE_MODULE_PATH)

    set(juce_units)
    set(available)
    foreach(module IN LISTS modules)
        file(GLOB units "${modules_dir}/${module}/${module}.cpp" "${modules_dir}/${module}/${module}_*.cpp")
        list(APPEND juce_units ${units})
        list(APPEND available "JUCE_MODULE_AVAILABLE_${module}=1")
    endforeach()

    add_executable(${ARG_NAME} ${ARG_SOURCES} ${library_sources} ${juce_units})
    target_include_directories(${ARG_NAME} PRIVATE "${view}" "${CMAKE_CURRENT_SOURCE_DIR}")
    target_compile_definitions(${ARG_NAME} PRIVATE
        $<TARGET_PROPERTY:bx_juce_settings,INTERFACE_COMPILE_DEFINITIONS>
        JUCE_STANDALONE_APPLICATION=1 NDEBUG=1 ${available} ${ARG_DEFINITIONS})
    target_compile_options(${ARG_NAME} PRIVATE ${ARG_OPTIONS})
    target_link_options(${ARG_NAME} PRIVATE ${ARG_LINK_OPTIONS})
    target_link_libraries(${ARG_NAME} PRIVATE GTest::gtest_main z ${CMAKE_DL_LIBS} Threads::Threads)

    add_test(NAME ${ARG_NAME} COMMAND ${ARG_NAME})
    set_tests_properties(${ARG_NAME} PROPERTIES LABELS ${ARG_LABEL})
    if(ARG_ENVIRONMENT)
        set_tests_properties(${ARG_NAME} PROPERTIES ENVIRONMENT "${ARG_ENVIRONMENT}")
    endif()
endfunction()

function(bx_add_tsan_test)
    cmake_parse_arguments(ARG "" "NAME;LIBRARY" "SOURCES" ${ARGN})
    bx_add_rebuilt_family_test(NAME ${ARG_NAME} LIBRARY ${ARG_LIBRARY} SOURCES ${ARG_SOURCES} LABEL tsan
        OPTIONS -fsanitize=thread -g -O1
        LINK_OPTIONS -fsanitize=thread
        ENVIRONMENT "TSAN_OPTIONS=halt_on_error=1")
endfunction()

function(bx_add_baseline_test)
    cmake_parse_arguments(ARG "" "NAME;LIBRARY" "SOURCES" ${ARGN})
    bx_add_rebuilt_family_test(NAME ${ARG_NAME} LIBRARY ${ARG_LIBRARY} SOURCES ${ARG_SOURCES} LABEL baseline
        OPTIONS -O2
        DEFINITIONS BX_BASELINE_ONLY=1)
endfunction()
