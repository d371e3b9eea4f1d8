# JUCE's build runs its LV2 helper on the built LV2 binary to write the bundle's description. The
# helper creates the plug-in's editor, which reads the user's settings and stores its scale there
# when it closes. So the build runs the helper through a wrapper that gives it an empty scratch
# home in the build tree, and no step of the build reads or writes the user's folders.
#
# JUCE adds its helper only when no target of its name exists: the wrapper takes that name (an
# imported executable), and the helper itself is built here from JUCE's source, as JUCE builds it.
# Include after JUCE and before juce_add_plugin; the LV2 target must depend on bx_lv2_helper.
get_target_property(bx_client_modules juce::juce_audio_plugin_client INTERFACE_JUCE_MODULE_PATH)
add_executable(bx_lv2_helper "${bx_client_modules}/juce_audio_plugin_client/LV2/juce_LV2ManifestHelper.cpp")
target_compile_features(bx_lv2_helper PRIVATE cxx_std_17)
set(THREADS_PREFER_PTHREAD_FLAG ON)
find_package(Threads REQUIRED)
target_link_libraries(bx_lv2_helper PRIVATE Threads::Threads ${CMAKE_DL_LIBS})

set(BX_LV2_HELPER_HOME "${CMAKE_BINARY_DIR}/lv2-helper-home")
set(BX_LV2_HELPER "${CMAKE_BINARY_DIR}/lv2-helper")
file(GENERATE OUTPUT "${BX_LV2_HELPER}"
     CONTENT "#!/bin/sh
# JUCE's LV2 helper with an empty scratch home (see cmake/BxLv2Helper.cmake).
scratch='${BX_LV2_HELPER_HOME}'
rm -rf \"$scratch\" && mkdir -p \"$scratch\" || exit 1
HOME=\"$scratch\" XDG_CONFIG_HOME=\"$scratch/.config\" XDG_DATA_HOME=\"$scratch/.local/share\" \\
XDG_CACHE_HOME=\"$scratch/.cache\" XDG_STATE_HOME=\"$scratch/.local/state\" \\
exec '$<TARGET_FILE:bx_lv2_helper>' \"$@\"
"
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

add_executable(juce_lv2_helper IMPORTED GLOBAL)
set_target_properties(juce_lv2_helper PROPERTIES IMPORTED_LOCATION "${BX_LV2_HELPER}")
