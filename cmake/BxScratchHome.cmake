# JUCE's build runs two helpers on the built plug-ins: the VST3 one writes moduleinfo.json, the
# LV2 one the bundle's description. Both load the plug-in and create its processor, which reads
# the user's settings; the LV2 one creates its editor too, which stores its scale there when it
# closes. So both run through scratch-home, which gives a program an empty home in the build
# tree (HOME and the XDG folders): no step of the build reads or writes the user's folders.
# Include after JUCE and before juce_add_plugin.
set(BX_SCRATCH_HOME "${CMAKE_BINARY_DIR}/helper-home")
set(BX_SCRATCH_RUN "${CMAKE_BINARY_DIR}/scratch-home")
set(bx_executable_permissions OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
file(GENERATE OUTPUT "${BX_SCRATCH_RUN}"
     CONTENT "#!/bin/sh
# Runs a program with HOME and the XDG folders in an empty scratch folder (cmake/BxScratchHome.cmake).
#   usage: scratch-home PROGRAM [ARGUMENTS...]
scratch='${BX_SCRATCH_HOME}'
rm -rf \"$scratch\" && mkdir -p \"$scratch\" || exit 1
HOME=\"$scratch\" XDG_CONFIG_HOME=\"$scratch/.config\" XDG_DATA_HOME=\"$scratch/.local/share\" \\
XDG_CACHE_HOME=\"$scratch/.cache\" XDG_STATE_HOME=\"$scratch/.local/state\" exec \"$@\"
"
     FILE_PERMISSIONS ${bx_executable_permissions})

# LV2: JUCE adds its helper, and the step that runs it, only when no target of the helper's name
# exists. That name goes to a wrapper (an imported executable) that runs the helper, built here
# from JUCE's source as JUCE builds it, through scratch-home. The LV2 target depends on
# bx_lv2_helper.
get_target_property(bx_client_modules juce::juce_audio_plugin_client INTERFACE_JUCE_MODULE_PATH)
add_executable(bx_lv2_helper "${bx_client_modules}/juce_audio_plugin_client/LV2/juce_LV2ManifestHelper.cpp")
target_compile_features(bx_lv2_helper PRIVATE cxx_std_17)
set(THREADS_PREFER_PTHREAD_FLAG ON)
find_package(Threads REQUIRED)
target_link_libraries(bx_lv2_helper PRIVATE Threads::Threads ${CMAKE_DL_LIBS})

set(BX_LV2_HELPER "${CMAKE_BINARY_DIR}/lv2-helper")
file(GENERATE OUTPUT "${BX_LV2_HELPER}"
     CONTENT "#!/bin/sh
# JUCE's LV2 helper in a scratch home (cmake/BxScratchHome.cmake).
exec '${BX_SCRATCH_RUN}' '$<TARGET_FILE:bx_lv2_helper>' \"$@\"
"
     FILE_PERMISSIONS ${bx_executable_permissions})
add_executable(juce_lv2_helper IMPORTED GLOBAL)
set_target_properties(juce_lv2_helper PROPERTIES IMPORTED_LOCATION "${BX_LV2_HELPER}")

# VST3: the plug-in is added with VST3_AUTO_MANIFEST FALSE, and this adds JUCE's manifest step
# (JUCE's helper, JUCE's command) run through scratch-home.
function(bx_add_vst3_manifest_step shared_code_target)
    set(target ${shared_code_target}_VST3)
    _juce_add_vst3_manifest_helper_target()
    get_target_property(bundle ${target} JUCE_PLUGIN_ARTEFACT_FILE)
    get_target_property(version ${shared_code_target} JUCE_VERSION)
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND "${CMAKE_COMMAND}" -E make_directory "${bundle}/Contents/Resources"
        COMMAND "${BX_SCRATCH_RUN}" "$<TARGET_FILE:juce_vst3_helper>"
                -create -version "${version}" -path "${bundle}" -output "${bundle}/Contents/Resources/moduleinfo.json"
        VERBATIM)
    add_dependencies(${target} juce_vst3_helper)
endfunction()
