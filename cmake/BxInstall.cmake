# Where the products install, written once for both installs:
#   the Debian package (cmake/BxPackage.cmake): prefix /usr, the system's plug-in folders;
#   a user's install (scripts/install): prefix $HOME with BX_INSTALL_LAYOUT=home, the folders
#   hosts search in a home (~/.vst3, ~/.lv2) and the XDG ones (~/.local/bin, ~/.local/share).
# The layout is chosen when installing, so the folders are variables of the install script
# (escaped here), set by its first step.
install(CODE [[
    if(BX_INSTALL_LAYOUT STREQUAL "home")
        set(bx_vst3_dir ".vst3")
        set(bx_lv2_dir ".lv2")
        set(bx_bin_dir ".local/bin")
        set(bx_share_dir ".local/share")
    else()
        set(bx_vst3_dir "lib/vst3")
        set(bx_lv2_dir "lib/lv2")
        set(bx_bin_dir "bin")
        set(bx_share_dir "share")
    endif()
]])

# The bundles as JUCE made them, their binaries as targets (so that the package strips them).
install(DIRECTORY "${BX_VST3_BUNDLE}" DESTINATION "\${bx_vst3_dir}" PATTERN "*.so" EXCLUDE)
install(TARGETS BXTarn_VST3 LIBRARY DESTINATION "\${bx_vst3_dir}/BX Tarn.vst3/Contents/x86_64-linux")
install(DIRECTORY "${BX_LV2_BUNDLE}" DESTINATION "\${bx_lv2_dir}" PATTERN "*.so" EXCLUDE)
install(TARGETS BXTarn_LV2 LIBRARY DESTINATION "\${bx_lv2_dir}/BX Tarn.lv2")
install(TARGETS BXTarn_Standalone RUNTIME DESTINATION "\${bx_bin_dir}")
if(TARGET bx-host)
    install(TARGETS bx-host RUNTIME DESTINATION "\${bx_bin_dir}")
endif()

# The icon: the vendor's emblem as SVG, and a PNG rendered from it. The changelog of the
# package's version, compressed as Debian keeps changelogs.
set(BX_ICON_SVG "${CMAKE_SOURCE_DIR}/packaging/bx-tarn.svg")
set(BX_ICON_PNG "${CMAKE_BINARY_DIR}/packaging/bx-tarn-256.png")
set(bx_changelog "${CMAKE_BINARY_DIR}/packaging/changelog")
find_program(BX_RSVG_CONVERT rsvg-convert REQUIRED)
find_program(BX_GZIP gzip REQUIRED)
add_custom_command(OUTPUT "${BX_ICON_PNG}"
    COMMAND "${BX_RSVG_CONVERT}" --width 256 --height 256 --output "${BX_ICON_PNG}" "${BX_ICON_SVG}"
    DEPENDS "${BX_ICON_SVG}"
    COMMENT "Rendering the icon"
    VERBATIM)
string(TIMESTAMP BX_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file("${CMAKE_SOURCE_DIR}/packaging/changelog.in" "${bx_changelog}" @ONLY)
add_custom_command(OUTPUT "${bx_changelog}.gz"
    COMMAND "${BX_GZIP}" -9nkf "${bx_changelog}"
    DEPENDS "${bx_changelog}"
    VERBATIM)
add_custom_target(bx_install_files ALL DEPENDS "${BX_ICON_PNG}" "${bx_changelog}.gz")
install(FILES "${BX_ICON_SVG}" DESTINATION "\${bx_share_dir}/icons/hicolor/scalable/apps")
install(FILES "${BX_ICON_PNG}" DESTINATION "\${bx_share_dir}/icons/hicolor/256x256/apps" RENAME bx-tarn.png)

# The desktop entry starts the installed command by its full path, which only the install knows.
set(bx_desktop_in "${CMAKE_SOURCE_DIR}/packaging/bx-tarn.desktop.in")
set(bx_desktop "${CMAKE_BINARY_DIR}/packaging/bx-tarn.desktop")
install(CODE "
    set(BX_EXEC \"\${CMAKE_INSTALL_PREFIX}/\${bx_bin_dir}/${BX_STANDALONE_COMMAND}\")
    file(READ \"${bx_desktop_in}\" bx_desktop_text)
    file(CONFIGURE OUTPUT \"${bx_desktop}\" CONTENT \"\${bx_desktop_text}\" @ONLY)
")
install(FILES "${bx_desktop}" DESTINATION "\${bx_share_dir}/applications")

install(FILES "${CMAKE_SOURCE_DIR}/packaging/copyright" "${bx_changelog}.gz" DESTINATION "\${bx_share_dir}/doc/bx-tarn")
