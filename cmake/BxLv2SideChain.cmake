# Marks the LV2 bundle's optional sidechain inputs as sidechains (lv2:isSideChain), which hosts
# such as Ardour need before they route a sidechain to them. JUCE's generated dsp.ttl marks
# them optional only. Run after JUCE has written the file:
#   cmake -DTTL=/path/to/dsp.ttl -P BxLv2SideChain.cmake
file(READ "${TTL}" text)
if(NOT text MATCHES "lv2:isSideChain")
    string(REPLACE "lv2:portProperty lv2:connectionOptional ;"
                   "lv2:portProperty lv2:connectionOptional , lv2:isSideChain ;" marked "${text}")
    if(marked STREQUAL text)
        message(FATAL_ERROR "${TTL}: no optional input to mark as a sidechain")
    endif()
    file(WRITE "${TTL}" "${marked}")
endif()
