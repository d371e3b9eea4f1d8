# The family's shared code, compiled into the plug-in's shared-code library.
set(BX_FAMILY_DIR "${CMAKE_SOURCE_DIR}/family")
set(BX_FAMILY_SOURCES
    ${BX_FAMILY_DIR}/settings/SharedSettings.cpp
    ${BX_FAMILY_DIR}/settings/ThemeState.cpp
    ${BX_FAMILY_DIR}/settings/SettingsFileLock.cpp
    ${BX_FAMILY_DIR}/dsp/IoStage.cpp
    ${BX_FAMILY_DIR}/dsp/TruePeak.cpp
    ${BX_FAMILY_DIR}/dsp/MeterTap.cpp
    ${BX_FAMILY_DIR}/dsp/Weigher.cpp
    ${BX_FAMILY_DIR}/dsp/SidechainStage.cpp)
