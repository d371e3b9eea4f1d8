# Mends the LV2 bundle's description after JUCE's helper has written it:
#   cmake -DBUNDLE=/path/to/bundle.lv2 -P BxLv2Description.cmake
# - dsp.ttl: the optional sidechain inputs are marked lv2:isSideChain, which hosts such as Ardour
#   need before they route a sidechain to them (JUCE marks them optional only);
# - dsp.ttl: an empty company e-mail becomes "foaf:mbox <>", which hosts read as the address of
#   the description file itself; the line goes;
# - manifest.ttl: JUCE lists each program as a preset, and the one unnamed program shows as a
#   blank entry in hosts' preset menus; presets without a name go.
set(dsp "${BUNDLE}/dsp.ttl")
set(manifest "${BUNDLE}/manifest.ttl")

file(READ "${dsp}" text)
set(mended "${text}")
if(NOT mended MATCHES "lv2:isSideChain")
    string(REPLACE "lv2:portProperty lv2:connectionOptional ;"
                   "lv2:portProperty lv2:connectionOptional , lv2:isSideChain ;" mended "${mended}")
    if(mended STREQUAL text)
        message(FATAL_ERROR "${dsp}: no optional input to mark as a sidechain")
    endif()
endif()
string(REGEX REPLACE "[ \t]*foaf:mbox <> ;\n" "" mended "${mended}")
if(NOT mended STREQUAL text)
    file(WRITE "${dsp}" "${mended}")
endif()

file(READ "${manifest}" text)
string(REGEX REPLACE "<[^>\n]*>\n\ta pset:Preset ;\n\tlv2:appliesTo <[^>\n]*> ;\n\trdfs:label \"\" ;\n\tstate:state [^\n]*\n\n?"
       "" mended "${text}")
if(NOT mended STREQUAL text)
    file(WRITE "${manifest}" "${mended}")
endif()
