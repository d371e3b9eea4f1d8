// The LV2 bundle as LV2 tools and hosts read it.
#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

namespace
{
const juce::File lv2Bundle (BX_LV2_BUNDLE_PATH);
}

TEST (Lv2Bundle, Lv2infoReadsItWithoutWarnings)
{
    juce::ChildProcess lv2info;
    ASSERT_TRUE (lv2info.start (juce::StringArray { "env", "LV2_PATH=" + lv2Bundle.getParentDirectory().getFullPathName(),
                                                    "lv2info", BX_LV2_URI }));
    const auto out = lv2info.readAllProcessOutput();
    lv2info.waitForProcessToFinish (10000);

    EXPECT_EQ (lv2info.getExitCode(), 0u) << out;
    EXPECT_TRUE (out.contains ("BX Tarn Comp")) << out;
    EXPECT_TRUE (out.contains ("Brindle Audio")) << out;
    EXPECT_FALSE (out.containsIgnoreCase ("warning")) << out;
    EXPECT_FALSE (out.containsIgnoreCase ("error")) << out;
}

// Hosts such as Ardour route a sidechain only to inputs marked as sidechains; JUCE's description
// marks them optional only, and the build adds the mark.
TEST (Lv2Bundle, SidechainInputsAreMarkedAsSidechains)
{
    const auto ttl = lv2Bundle.getChildFile ("dsp.ttl").loadFileAsString();
    ASSERT_TRUE (ttl.contains ("lv2:port"));

    int sidechainPorts = 0;
    for (auto rest = ttl.fromFirstOccurrenceOf ("lv2:port", false, false); rest.contains ("lv2:AudioPort");)
    {
        const auto start = rest.indexOf ("lv2:AudioPort");
        const auto port = rest.substring (start, rest.indexOf (start, "]"));
        rest = rest.substring (start + port.length());

        const bool isSidechainGroup = port.contains ("input_group_2");
        EXPECT_EQ (port.contains ("lv2:isSideChain"), isSidechainGroup) << port;
        sidechainPorts += isSidechainGroup ? 1 : 0;
    }
    EXPECT_EQ (sidechainPorts, 2);
}
