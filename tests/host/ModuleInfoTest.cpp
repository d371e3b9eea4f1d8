/*
 * Reads the bundle's moduleinfo.json as text and checks what it says of the plug-in. Both tests
 * get the parsed data from readModuleInfo(), which first cleans the text for JUCE's JSON parser.
 * One compares the identity and the three class entries field by field, in file order; the other
 * checks that the class IDs end in the two four-character codes.
 */
#include "HostedPlugin.h"

#include <gtest/gtest.h>

namespace
{
// moduleinfo.json is JSON5-like (trailing commas); strip those before parsing.
juce::var readModuleInfo()
{
    auto text = bxtest::bundle().getChildFile ("Contents/Resources/moduleinfo.json").loadFileAsString();
    std::string s = text.toStdString();
    std::string out;

    for (size_t i = 0; i < s.size(); ++i)
    {
        if (s[i] == ',')
        {
            // Looks past blanks and line breaks for what follows the comma: in "1, ]" it is
            // dropped, in "1, 2" kept. A comma with nothing after it gives npos and is kept too.
            auto j = s.find_first_not_of (" \t\r\n", i + 1);
            if (j != std::string::npos && (s[j] == '}' || s[j] == ']'))
                continue;
        }
        out += s[i];
    }

    return juce::JSON::parse (juce::String (out));
}
}

TEST (ModuleInfo, FactoryAndClassesCarryTheIdentity)
{
    const auto info = readModuleInfo();
    ASSERT_TRUE (info.isObject());
    EXPECT_EQ (info["Name"].toString(), "BX Tarn");
    EXPECT_EQ (info["Version"].toString(), "1.2.9");

    const auto factory = info["Factory Info"];
    EXPECT_EQ (factory["Vendor"].toString(), "Brindle Audio");
    EXPECT_TRUE (factory["URL"].toString().isNotEmpty());
    EXPECT_EQ (factory["E-Mail"].toString(), "");
    EXPECT_TRUE ((bool) factory["Flags"]["Unicode"]);
    EXPECT_FALSE ((bool) factory["Flags"]["Classes Discardable"]);
    EXPECT_FALSE ((bool) factory["Flags"]["Component Non Discardable"]);

    const struct { const char* cid; const char* category; bool fxSubCategory; } expected[] = {
        { "ABCDEF019182FAEB577A6B7154726E31", "Audio Module Class", true },        // ... "Wzkq" "Trn1"
        { "ABCDEF011234ABCD577A6B7154726E31", "Component Controller Class", true },
        { "ABCDEF01C0DEF00D577A6B7154726E31", "Plugin Compatibility Class", false },
    };

    const auto* classes = info["Classes"].getArray();
    ASSERT_NE (classes, nullptr);
    // Asserted before the loop, which indexes exactly three entries; the order of the table above
    // is the order required of the file.
    ASSERT_EQ (classes->size(), 3);

    for (int i = 0; i < 3; ++i)
    {
        const auto& c = classes->getReference (i);
        SCOPED_TRACE (expected[i].category);
        EXPECT_EQ (c["CID"].toString(), expected[i].cid);
        EXPECT_EQ (c["Category"].toString(), expected[i].category);
        EXPECT_EQ (c["Name"].toString(), "BX Tarn Comp");
        EXPECT_EQ (c["Vendor"].toString(), "Brindle Audio");
        EXPECT_EQ (c["Version"].toString(), "1.2.9");
        EXPECT_EQ (c["SDKVersion"].toString(), "VST 3.7.12");
        EXPECT_EQ ((int) c["Class Flags"], 0);

        const auto* sub = c["Sub Categories"].getArray();
        if (expected[i].fxSubCategory)
        {
            ASSERT_NE (sub, nullptr);
            ASSERT_EQ (sub->size(), 1);
            EXPECT_EQ (sub->getReference (0).toString(), "Fx");
        }
        else
        {
            // A missing list and an empty one both count as no subcategory.
            EXPECT_TRUE (sub == nullptr || sub->isEmpty());
        }
    }
}

TEST (ModuleInfo, ClassIdsEndWithTheManufacturerAndPluginCodes)
{
    // Bytes 8..15 of each class ID are "Wzkq" then "Trn1", most significant byte first.
    juce::String codes;
    // Two hex digits per character, zero-padded: W is 57 and 1 is 31, which gives
    // 577A6B7154726E31, the 16 digits ending each ID.
    for (char c : juce::String ("WzkqTrn1"))
        codes << juce::String::toHexString ((int) c).toUpperCase().paddedLeft ('0', 2);

    const auto info = readModuleInfo();
    for (const auto& c : *info["Classes"].getArray())
        EXPECT_TRUE (c["CID"].toString().endsWith (codes));
}
