# Family libraries: each folder under family/ is an object library that sees only the JUCE
# modules it declares (with what they depend on) and only the family folders it may use. The
# restriction is real: the target's include path is a view of symbolic links to exactly those
# folders, so an include of anything else does not compile.
#
#   bx_add_family_library(NAME family_dsp
#       SOURCES   dsp/IoStage.cpp ...
#       MODULES   juce_audio_basics
#       FOLDERS   family/dsp)

# The JUCE modules a module depends on, itself included, from JUCE's own module targets.
function(bx_juce_module_closure out)
    set(pending ${ARGN})
    set(seen)
    while(pending)
        list(POP_FRONT pending module)
        string(REPLACE "juce::" "" module "${module}")
        if(module IN_LIST seen OR NOT TARGET ${module})
            continue()
        endif()
        list(APPEND seen ${module})
        get_target_property(deps ${module} INTERFACE_LINK_LIBRARIES)
        foreach(dep IN LISTS deps)
            if(dep MATCHES "^(juce::)?(juce_[a-z0-9_]+)$")
                list(APPEND pending ${CMAKE_MATCH_2})
            endif()
        endforeach()
    endwhile()
    set(${out} ${seen} PARENT_SCOPE)
endfunction()

# A folder of links: one per allowed JUCE module and one per allowed source folder.
function(bx_make_include_view target modules folders out)
    get_target_property(modules_dir juce::juce_core INTERFACE_JUCE_MODULE_PATH)
    set(view "${CMAKE_BINARY_DIR}/include-views/${target}")
    file(REMOVE_RECURSE "${view}")
    file(MAKE_DIRECTORY "${view}")

    foreach(module IN LISTS modules)
        file(CREATE_LINK "${modules_dir}/${module}" "${view}/${module}" SYMBOLIC)
    endforeach()

    foreach(folder IN LISTS folders)
        get_filename_component(parent "${view}/${folder}" DIRECTORY)
        file(MAKE_DIRECTORY "${parent}")
        file(CREATE_LINK "${CMAKE_SOURCE_DIR}/${folder}" "${view}/${folder}" SYMBOLIC)
    endforeach()

    set(${out} "${view}" PARENT_SCOPE)
endfunction()

function(bx_add_family_library)
    cmake_parse_arguments(ARG "" "NAME" "SOURCES;MODULES;FOLDERS" ${ARGN})

    bx_juce_module_closure(modules ${ARG_MODULES})
    bx_make_include_view(${ARG_NAME} "${modules}" "${ARG_FOLDERS}" view)

    list(TRANSFORM ARG_SOURCES PREPEND "${CMAKE_CURRENT_SOURCE_DIR}/")
    add_library(${ARG_NAME} OBJECT ${ARG_SOURCES})
    target_include_directories(${ARG_NAME} PRIVATE "${view}")
    # Linked into the plug-in's shared library, where only the format's entry points are exported.
    set_target_properties(${ARG_NAME} PROPERTIES
        POSITION_INDEPENDENT_CODE ON
        CXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN ON)
    target_link_libraries(${ARG_NAME} PRIVATE bx_juce_settings bx_warnings juce::juce_recommended_config_flags)

    set(available ${modules})
    list(TRANSFORM available PREPEND "JUCE_MODULE_AVAILABLE_")
    list(TRANSFORM available APPEND "=1")
    target_compile_definitions(${ARG_NAME} PRIVATE ${available})

    # What a variant of this library (for example one built with a sanitizer) needs to know.
    set_target_properties(${ARG_NAME} PROPERTIES
        BX_FAMILY_SOURCES "${ARG_SOURCES}"
        BX_FAMILY_MODULES "${modules}"
        BX_FAMILY_INCLUDE_VIEW "${view}")
endfunction()
