# The Debian package bx-tarn_<version>_amd64.deb, made by CPack from the install rules
# (cmake/BxInstall.cmake) of a Release build: scripts/package, or cpack in the build folder.
# Installing builds nothing: the package's products are built first (scripts/package names them).
# Included before the install rules, which use the version and the contact.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

# A higher version for trying an upgrade: -DBX_PACKAGE_VERSION=1.2.10
set(BX_PACKAGE_VERSION "${PROJECT_VERSION}" CACHE STRING "The Debian package's version")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME bx-tarn)
set(CPACK_PACKAGE_VERSION "${BX_PACKAGE_VERSION}")
set(CPACK_PACKAGE_VENDOR "Brindle Audio")
set(CPACK_PACKAGE_CONTACT "Brindle Audio <packages@brindleaudio.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "single-band compressor plug-in (VST3, LV2, standalone)")
set(CPACK_PACKAGE_DESCRIPTION "BX Tarn is a single-band compressor by Brindle Audio, as a VST3 and an
LV2 plug-in and a standalone JACK and ALSA application (bx-tarn): peak
reduction with a two-stage release, emphasis, colour, mix, gain match,
sidechain with high-pass, delta and level meters with true peak.
bx-host renders audio through VST3 and LV2 plug-ins from the command line.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The install runs with DESTDIR, so that the desktop entry names /usr/bin, not the staging folder.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://brindleaudio.com")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Dependencies from the binaries' own library needs (dpkg-shlibdeps), and the X11 libraries JUCE
# opens at run time for windows, which no binary names. libjack is opened at run time too, when
# a JACK server (or PipeWire's JACK layer) runs: optional.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libx11-6, libxext6, libxcursor1, libxinerama1, libxrender1, libxrandr2")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "jackd2 | pipewire-jack")

include(CPack)
