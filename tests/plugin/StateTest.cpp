/*
 * Saves and restores the plugin's state through its public calls and checks which parts of a block
 * take effect. Saved blocks are inspected as raw bytes, while hand-written XML is put into the
 * same binary wrapping and restored, after which parameter values or a second save show the
 * outcome. Switching the theme also changes a default stored outside the processor that later
 * instances start from, so the fixture clears the configuration folder before each of its tests,
 * and the order in which processors are created matters. The UTF-8 check is tested directly,
 * without a processor.
 */
#include "plugin/PluginProcessor.h"
#include "plugin/StateSanitiser.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace
{
juce::MemoryBlock save (TarnAudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

void restore (TarnAudioProcessor& p, const juce::MemoryBlock& block)
{
    p.setStateInformation (block.getData(), (int) block.getSize());
}

// A block in the framework's binary wrapping around the given XML text.
juce::MemoryBlock wrap (const juce::String& xml, std::optional<juce::int32> lengthField = {})
{
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    const auto utf8 = xml.toUTF8();
    // sizeInBytes() includes the terminating zero, which the length field leaves out; the zero is
    // written separately below. A block is therefore 9 bytes longer than its text: 4 for the mark,
    // 4 for the length and 1 for the zero.
    const auto bytes = (int) utf8.sizeInBytes() - 1;
    // A given lengthField changes only what the header claims; the text stays whole, so a test can
    // make the two disagree.
    out.writeInt (lengthField.value_or (bytes));
    out.write (utf8.getAddress(), (size_t) bytes);
    out.writeByte (0);
    return out.getMemoryBlock();
}

float raw (TarnAudioProcessor& p, const char* id)
{
    return p.ioState().getRawParameterValue (id)->load();
}

void set (TarnAudioProcessor& p, const char* id, float plain)
{
    auto* rp = p.ioState().getParameter (id);
    // The host-facing value is normalised to 0 to 1, so the plain value goes through the
    // parameter's own range first.
    rp->setValueNotifyingHost (rp->convertTo0to1 (plain));
}

class StateTest : public ::testing::Test
{
protected:
    void SetUp() override  { bxtest::clearConfigFolder(); }
};
}

TEST_F (StateTest, BlockLayoutIsTheFrameworkWrappingOfOneLineXml)
{
    TarnAudioProcessor p;
    const auto block = save (p);
    const auto* bytes = static_cast<const juce::uint8*> (block.getData());

    // Guards the subtractions below: the size is unsigned, so a block under 9 bytes would wrap to
    // a huge length.
    ASSERT_GE (block.getSize(), 9u);
    EXPECT_EQ (juce::String::fromUTF8 ((const char*) bytes, 4), "VC2!");
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), (juce::uint32) block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    const auto text = juce::String::fromUTF8 ((const char*) bytes + 8, (int) block.getSize() - 9);
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    EXPECT_FALSE (text.containsChar ('\n'));
    EXPECT_TRUE (text.contains ("<PARAM id=\"peak\" value=\"28.0\"/>"));
    EXPECT_FALSE (text.contains ("darkMode"));
}

TEST_F (StateTest, RoundTripIsByteIdenticalAndRestoresEveryValue)
{
    TarnAudioProcessor a;
    set (a, "peak", 61.4f);
    set (a, "mode", 1.0f);
    set (a, "inGain", -3.5f);
    set (a, "gainMatch", 1.0f);
    set (a, "scFilter", 240.0f);
    a.themeState().toggle();
    const auto block = save (a);

    TarnAudioProcessor b;
    restore (b, block);

    // Comparing whole blocks also covers the order and formatting of the entries, which the single
    // reads below cannot show.
    EXPECT_EQ (save (b), block);
    EXPECT_FLOAT_EQ (raw (b, "peak"), 61.4f);
    EXPECT_FLOAT_EQ (raw (b, "mode"), 1.0f);
    EXPECT_FLOAT_EQ (raw (b, "inGain"), -3.5f);
    EXPECT_FLOAT_EQ (raw (b, "gainMatch"), 1.0f);
    EXPECT_FLOAT_EQ (raw (b, "scFilter"), 240.0f);
    EXPECT_TRUE (b.ioDark());
}

TEST_F (StateTest, RestoreRulesForRootNameAndMissingParameters)
{
    const juce::String params = "<PARAM id=\"peak\" value=\"40.0\"/><PARAM id=\"mix\" value=\"50\"/>";

    TarnAudioProcessor p;
    restore (p, wrap ("<state>" + params + "</state>"));   // letter case of the root is ignored
    EXPECT_FLOAT_EQ (raw (p, "peak"), 40.0f);
    EXPECT_FLOAT_EQ (raw (p, "mix"), 50.0f);

    // A root with another name is refused as a whole: peak stays at 40 from the restore before.
    restore (p, wrap ("<OTHER><PARAM id=\"peak\" value=\"90.0\"/></OTHER>"));
    EXPECT_FLOAT_EQ (raw (p, "peak"), 40.0f);

    restore (p, wrap ("<STATE><PARAM id=\"peak\" value=\"12.0\"/><PARAM id=\"unknown\" value=\"3\"/></STATE>"));
    EXPECT_FLOAT_EQ (raw (p, "peak"), 12.0f);
    EXPECT_FLOAT_EQ (raw (p, "mix"), 100.0f);  // absent: back to its default
    // Entries with no matching parameter are kept and saved again. Offset 8 skips the header, and
    // the closing zero byte lets the rest be read as a C string.
    EXPECT_TRUE (juce::String ((const char*) save (p).getData() + 8).contains ("id=\"unknown\""));
}

TEST_F (StateTest, DarkModeInTheBlockOverridesTheUserDefault)
{
    TarnAudioProcessor p;
    p.themeState().toggle();   // user default is now dark
    // Created after the switch, so it starts dark; the light theme below can then only come from
    // the block.
    TarnAudioProcessor q;
    ASSERT_TRUE (q.ioDark());

    restore (q, wrap ("<STATE darkMode=\"0\"/>"));
    EXPECT_FALSE (q.ioDark());
}

TEST_F (StateTest, ThemeSwitchChangesItsInstanceAndTheDefaultOfNewOnesOnly)
{
    TarnAudioProcessor switched, untouched;
    ASSERT_FALSE (switched.ioDark());
    ASSERT_FALSE (untouched.ioDark());

    switched.themeState().toggle();
    EXPECT_TRUE (switched.ioDark());
    EXPECT_FALSE (untouched.ioDark());
    EXPECT_FALSE (juce::String ((const char*) save (untouched).getData() + 8).contains ("darkMode"));

    TarnAudioProcessor later;
    EXPECT_TRUE (later.ioDark());
}

TEST_F (StateTest, BadBlocksAreIgnoredAndChangeNothing)
{
    const juce::String good = "<STATE><PARAM id=\"peak\" value=\"77.0\"/></STATE>";
    std::string deep;
    for (int i = 0; i < 200000; ++i) deep += "<STATE>";

    // A fixed seed keeps the noise the same in each run.
    juce::Random random (42);
    juce::MemoryBlock noise (10 * 1024 * 1024);
    random.fillBitsRandomly (noise.getData(), noise.getSize());

    auto truncated = wrap (good);
    // Leaves the header alone, with a length that promises text which is no longer there.
    truncated.setSize (8);

    auto wrongMagic = wrap (good);
    static_cast<char*> (wrongMagic.getData())[0] = 'X';

    // A lead byte at the end that promises more bytes than the text has.
    auto invalidUtf8 = wrap (good);
    // The block's last byte is the closing zero, so the last byte of the text is at size - 2.
    static_cast<char*> (invalidUtf8.getData())[invalidUtf8.getSize() - 2] = (char) 0xe2;

    auto nulText = wrap (good);
    static_cast<char*> (nulText.getData())[8] = 0;

    const std::pair<const char*, juce::MemoryBlock> cases[] = {
        { "empty", {} },
        { "8 bytes", truncated },
        { "wrong magic", wrongMagic },
        { "length 0", wrap (good, 0) },
        { "negative length", wrap (good, -5) },
        { "ninth byte zero", nulText },
        { "unclosed root", wrap ("<STATE><PARAM id=\"peak\" value=\"1\"/>") },
        { "cut inside a tag", wrap ("<STATE><PARAM id=\"peak\" value=\"1\"") },
        { "attribute without value", wrap ("<STATE><PARAM id/></STATE>") },
        { "illegal character", wrap ("<STATE><PARAM id=\"peak\" value=\"1\" %/></STATE>") },
        { "not xml", wrap ("hello") },
        { "unfinished reference", wrap ("<STATE><PARAM id=\"peak\" value=\"1\"/>&#x") },
        { "unknown reference", wrap ("<STATE><PARAM id=\"peak\" value=\"&nbsp;1\"/></STATE>") },
        { "instruction inside an element", wrap ("<STATE>\"/><?xml version=\"1.0\"?></<PARAM id=\"peak\" value=\"1\"/></STATE>") },
        { "document type", wrap ("<!DOCTYPE STATE [<!ENTITY e \"1\">]><STATE><PARAM id=\"peak\" value=\"&e;\"/></STATE>") },
        { "invalid UTF-8", invalidUtf8 },
        { "deeply nested", wrap (juce::String (deep)) },
        { "random 10 MB", noise },
    };

    TarnAudioProcessor p;
    // 33 is neither the default of 28 nor the 77 or 1 written in the bad XML, so both a reset and
    // a partly applied block would show in the saved state.
    set (p, "peak", 33.0f);
    const auto before = save (p);

    for (const auto& [name, block] : cases)
    {
        restore (p, block);
        EXPECT_EQ (save (p), before) << name;
    }

    restore (p, wrap (good, 1 << 30));   // a length beyond the data uses the bytes present
    EXPECT_FLOAT_EQ (raw (p, "peak"), 77.0f);

    // Character 101 is e and hexadecimal 33 is 3, so this reads as peak with the value 35.
    restore (p, wrap ("<STATE><PARAM id=\"p&#101;ak\" value=\"&#x33;5\"/></STATE>"));   // references are fine
    EXPECT_FLOAT_EQ (raw (p, "peak"), 35.0f);

    // Two entries for one parameter: the last takes effect, and the state saved afterwards
    // holds that one alone and restores to itself.
    restore (p, wrap ("<STATE><PARAM id=\"peak\" value=\"10\"/><PARAM id=\"peak\" value=\"20\"/></STATE>"));
    EXPECT_FLOAT_EQ (raw (p, "peak"), 20.0f);
    const auto once = save (p);
    // Equal first and last positions mean the id does not occur twice.
    EXPECT_EQ (juce::String::fromUTF8 ((const char*) once.getData() + 8, (int) once.getSize() - 9).indexOf ("\"peak\""),
               juce::String::fromUTF8 ((const char*) once.getData() + 8, (int) once.getSize() - 9).lastIndexOf ("\"peak\""));
    restore (p, once);
    EXPECT_EQ (save (p), once);

    // A repeated attribute: the last copy counts, and is checked like any other value.
    restore (p, wrap ("<STATE><PARAM id=\"peak\" value=\"40\" value=\"nan\"/></STATE>"));
    // The last copy, nan, wins over 40 and is then replaced by the default of 28.
    EXPECT_FLOAT_EQ (raw (p, "peak"), 28.0f);
    const auto repeated = save (p);
    restore (p, repeated);
    EXPECT_EQ (save (p), repeated);
}

TEST_F (StateTest, NonFiniteOrTextValuesBecomeDefaultsOrRangeEnds)
{
    // Text without a number and NaN give the default, infinities and numbers out of range give the
    // nearer end, and a leading number counts even with text after it, as in 40abc.
    const struct { const char* id; const char* value; float expected; } cases[] = {
        { "peak", "nan", 28.0f }, { "peak", "inf", 100.0f }, { "peak", "-inf", 0.0f },
        { "peak", "hello", 28.0f }, { "peak", "", 28.0f }, { "inGain", "1e30", 24.0f },
        { "mix", "NaN", 100.0f }, { "scFilter", "-Infinity", 20.0f }, { "colour", "40abc", 40.0f },
    };

    {
        // The parameters bind to any child with their id, not only to PARAM elements.
        TarnAudioProcessor p;
        restore (p, wrap ("<STATE><OTHER id=\"peak\" value=\"nan\"/></STATE>"));
        EXPECT_FLOAT_EQ (raw (p, "peak"), 28.0f);
    }

    for (const auto& c : cases)
    {
        TarnAudioProcessor p;
        restore (p, wrap (juce::String ("<STATE><PARAM id=\"") + c.id + "\" value=\"" + c.value + "\"/></STATE>"));
        const float v = raw (p, c.id);
        EXPECT_TRUE (std::isfinite (v)) << c.id << "=" << c.value;
        EXPECT_FLOAT_EQ (v, c.expected) << c.id << "=" << c.value;
    }
}

TEST (StateText, StrictUtf8)
{
    // Checking stops at the first zero byte: 0xff can never occur in UTF-8, yet the case with a
    // zero before it is expected to be valid.
    const struct { std::vector<int> bytes; bool valid; } cases[] = {
        { { 'a', 'b' }, true }, { { 0xc3, 0xa9 }, true }, { { 0xe2, 0x82, 0xac }, true },
        { { 0xf0, 0x9f, 0x8e, 0xb5 }, true }, { { 'a', 0, 0xff }, true },
        { { 0xe5, 0xe5, 0xe5 }, false },      // lead bytes where continuation bytes belong
        { { 0xe2, 0x82 }, false },            // cut short
        { { 0xc0, 0xaf }, false },            // overlong
        { { 0xed, 0xa0, 0x80 }, false },      // surrogate
        { { 0xf4, 0x90, 0x80, 0x80 }, false },// past U+10FFFF
        { { 0x80 }, false },                  // lone continuation byte
    };

    for (const auto& c : cases)
    {
        std::vector<juce::uint8> bytes (c.bytes.begin(), c.bytes.end());
        EXPECT_EQ (tarnstate::isStrictUtf8 (bytes.data(), bytes.size()), c.valid) << c.bytes[0];
    }
}
