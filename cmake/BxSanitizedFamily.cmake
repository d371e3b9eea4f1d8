# A test binary built with ThreadSanitizer around one family library: the library's sources and
# the JUCE modules it declares are compiled again with the sanitizer, so every atomic and lock
# they use is seen, while the rest of JUCE is not rebuilt.
#
#   bx_add_tsan_test(NAME bx_tap_tsan_tests LIBRARY family_dsp SOURCES family/dsp/Test.cpp)
find_package(Threads REQUIRED)

function(bx_add_tsan_test)
    cmake_parse_arguments(ARG "" "NAME;LIBRARY" "SOURCES" ${ARGN})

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
        JUCE_STANDALONE_APPLICATION=1 NDEBUG=1 ${available})
    target_compile_options(${ARG_NAME} PRIVATE -fsanitize=thread -g -O1)
    target_link_options(${ARG_NAME} PRIVATE -fsanitize=thread)
    target_link_libraries(${ARG_NAME} PRIVATE GTest::gtest_main z ${CMAKE_DL_LIBS} Threads::Threads)

    add_test(NAME ${ARG_NAME} COMMAND ${ARG_NAME})
    set_tests_properties(${ARG_NAME} PROPERTIES LABELS tsan ENVIRONMENT "TSAN_OPTIONS=halt_on_error=1")
endfunction()
