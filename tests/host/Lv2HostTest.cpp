// The LV2 build driven as an LV2 host drives it, through lilv: its "enabled" port held on or
// switched, parameter messages sent and read on its atom ports, its presets and metadata read.
// No JUCE here, so nothing of the framework's own LV2 hosting stands between the test and the
// plug-in.
#include <lilv/lilv.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>
#include <lv2/patch/patch.h>
#include <lv2/presets/presets.h>
#include <lv2/urid/urid.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr uint32_t blockSize = 256;

// URIs to numbers and back, as every LV2 host provides.
struct UridMap
{
    std::vector<std::string> uris;

    // Numbers are positions in the list plus one, so the first URI mapped gets 1 and the second 2.
    // A URI already listed returns its old number, and entries are never removed, so a number
    // keeps its meaning for the life of the map.
    LV2_URID map (const char* uri)
    {
        for (size_t i = 0; i < uris.size(); ++i)
            if (uris[i] == uri)
                return (LV2_URID) i + 1;

        uris.emplace_back (uri);
        return (LV2_URID) uris.size();
    }

    static LV2_URID mapFn (LV2_URID_Map_Handle h, const char* uri)  { return static_cast<UridMap*> (h)->map (uri); }
    static const char* unmapFn (LV2_URID_Unmap_Handle h, LV2_URID urid)
    {
        auto& self = *static_cast<UridMap*> (h);
        return urid >= 1 && urid <= self.uris.size() ? self.uris[urid - 1].c_str() : nullptr;
    }
};

// An empty home for the plug-in's settings, so the test never touches the user's.
void isolateHome()
{
    // The static is initialised once, so each later World in the process shares the first one's
    // directory.
    static const auto home = []
    {
        char pattern[] = "/tmp/bx-lv2-host.XXXXXX";
        const char* dir = mkdtemp (pattern);
        return std::string (dir != nullptr ? dir : "/tmp");
    }();
    setenv ("HOME", home.c_str(), 1);
    setenv ("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
}

// Owns the lilv world, with only the bundle under test loaded into it. The plugin pointer belongs
// to that world and is null when the bundle doesn't hold the expected URI, so each test asserts it
// first. A World has to outlive the Lv2Instance made from it; the tests declare it first, so it is
// destroyed last.
struct World
{
    LilvWorld* world = lilv_world_new();
    const LilvPlugin* plugin = nullptr;

    World()
    {
        isolateHome();
        // lilv takes a bundle as a directory URI, which must end in a slash; without it, relative
        // names in the bundle's data would resolve against the parent directory.
        const auto bundle = std::string (BX_LV2_BUNDLE_PATH) + "/";
        LilvNode* bundleUri = lilv_new_file_uri (world, nullptr, bundle.c_str());
        lilv_world_load_bundle (world, bundleUri);
        lilv_node_free (bundleUri);

        LilvNode* uri = lilv_new_uri (world, BX_LV2_URI);
        plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uri);
        lilv_node_free (uri);
    }

    ~World() { lilv_world_free (world); }

    LilvNode* uri (const char* u) const { return lilv_new_uri (world, u); }
};

// One instance of the plug-in with every port connected, run block by block.
class Lv2Instance
{
public:
    // Prepares the features, instantiates, connects the ports and activates, in that order. The
    // plug-in is handed addresses of members, so the object must stay where it was built.
    explicit Lv2Instance (World& w) : world (w)
    {
        featureMap = { &urids, UridMap::mapFn };
        featureUnmap = { &urids, UridMap::unmapFn };

        const LV2_URID atomInt = urids.map (LV2_ATOM__Int);
        const LV2_URID atomFloat = urids.map (LV2_ATOM__Float);
        // The entries point to the members themselves, and the one with a zero key and a null
        // value ends the list.
        options = {
            { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), atomInt, &maxBlock },
            { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__minBlockLength), sizeof (int32_t), atomInt, &minBlock },
            { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_PARAMETERS__sampleRate), sizeof (float), atomFloat, &rateOption },
            { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
        };

        features = { { LV2_URID__map, &featureMap },
                     { LV2_URID__unmap, &featureUnmap },
                     { LV2_OPTIONS__options, options.data() },
                     { LV2_BUF_SIZE__boundedBlockLength, nullptr } };
        // Taken only once the vector is filled, since growing it would move the elements and leave
        // these pointers dangling. The null added after the loop marks the end of the array.
        for (auto& f : features)
            featurePointers.push_back (&f);
        featurePointers.push_back (nullptr);

        instance = lilv_plugin_instantiate (world.plugin, sampleRate, featurePointers.data());
        // On failure the ports stay unconnected and valid() returns false; the destructor then
        // skips deactivation and release.
        if (instance == nullptr)
            return;

        connectPorts();
        lilv_instance_activate (instance);
    }

    ~Lv2Instance()
    {
        if (instance != nullptr)
        {
            lilv_instance_deactivate (instance);
            lilv_instance_free (instance);
        }
    }

    // Has to hold before run(), which uses the instance unchecked. The three port indices start at
    // -1, so a missing enabled, atom input or atom output port shows here too.
    bool valid() const { return instance != nullptr && enabledPort >= 0 && atomIn >= 0 && atomOut >= 0; }

    // The plug-in's enabled port is connected to this very variable, so a value assigned here is
    // what it reads in the next run().
    float enabled = 1.0f;

    // Sends a patch:Set of one parameter (plain value) with the next block, as a host or the
    // plug-in's own window would.
    void setParameter (const char* id, float value) { pendingSet = std::make_pair (std::string (BX_LV2_URI) + ":" + id, value); }

    // Runs one block of a steady stereo tone and keeps what came in and what went out.
    void run()
    {
        for (uint32_t i = 0; i < blockSize; ++i)
        {
            // The sample counter runs on across blocks, so the sines have no jump at a block's
            // edge. The 1 kHz tone takes 48 samples a period, so the first block of 256 ends a
            // third of the way through the sixth period.
            const double t = (double) (sample++) / sampleRate;
            input[0][i] = (float) (0.5 * std::sin (2.0 * M_PI * 1000.0 * t));
            input[1][i] = (float) (0.4 * std::sin (2.0 * M_PI * 1500.0 * t));
        }

        // Both sequences need setting up before each run: the input may still carry the last
        // block's message, and the plug-in replaces the capacity in the output's header with the
        // size it wrote. Counting comes last and uses the forge that writeInputSequence()
        // initialised.
        writeInputSequence();
        prepareOutputSequence();
        lilv_instance_run (instance, blockSize);
        patchSetsSent += countPatchSets();
    }

    // The largest difference between output and input over the last block.
    float lastBlockDifference() const
    {
        float worst = 0.0f;
        for (int ch = 0; ch < 2; ++ch)
            for (uint32_t i = 0; i < blockSize; ++i)
                worst = std::max (worst, std::abs (output[(size_t) ch][i] - input[(size_t) ch][i]));
        return worst;
    }

    int patchSetsSent = 0;

private:
    void connectPorts()
    {
        LilvNode* audio = world.uri (LV2_CORE__AudioPort);
        LilvNode* atom = world.uri (LV2_ATOM__AtomPort);
        LilvNode* inputClass = world.uri (LV2_CORE__InputPort);
        LilvNode* enabledDesignation = world.uri (LV2_CORE_PREFIX "enabled");
        LilvNode* designation = world.uri (LV2_CORE__designation);

        int audioIns = 0, audioOuts = 0;
        for (uint32_t p = 0; p < lilv_plugin_get_num_ports (world.plugin); ++p)
        {
            const LilvPort* port = lilv_plugin_get_port_by_index (world.plugin, p);
            const bool isInput = lilv_port_is_a (world.plugin, port, inputClass);

            if (lilv_port_is_a (world.plugin, port, audio))
            {
                // Main input, then the sidechain, which this host feeds silence.
                void* data = isInput ? (audioIns < 2 ? (void*) input[(size_t) audioIns].data() : (void*) silence.data())
                                     : (void*) output[(size_t) std::min (audioOuts, 1)].data();
                (isInput ? audioIns : audioOuts)++;
                lilv_instance_connect_port (instance, p, data);
            }
            else if (lilv_port_is_a (world.plugin, port, atom))
            {
                (isInput ? atomIn : atomOut) = (int) p;
                lilv_instance_connect_port (instance, p, isInput ? (void*) inSequence.data() : (void*) outSequence.data());
            }
            else
            {
                LilvNodes* designations = lilv_port_get_value (world.plugin, port, designation);
                const bool isEnabled = designations != nullptr && lilv_nodes_contains (designations, enabledDesignation);
                lilv_nodes_free (designations);

                if (isEnabled)
                    enabledPort = (int) p;
                // The remaining control ports share eight floats that start at zero, chosen by
                // index: port 3 and port 11 would both use slot 3.
                lilv_instance_connect_port (instance, p, isEnabled ? &enabled : &otherControls[p % otherControls.size()]);
            }
        }

        for (auto* n : { audio, atom, inputClass, enabledDesignation, designation })
            lilv_node_free (n);
    }

    void writeInputSequence()
    {
        lv2_atom_forge_init (&forge, &featureMap);
        lv2_atom_forge_set_buffer (&forge, reinterpret_cast<uint8_t*> (inSequence.data()), sizeof (uint64_t) * inSequence.size());

        LV2_Atom_Forge_Frame sequenceFrame;
        // Unit 0 means that event times count audio frames; the message below is stamped frame 0,
        // the start of the block.
        lv2_atom_forge_sequence_head (&forge, &sequenceFrame, 0);

        if (pendingSet)
        {
            LV2_Atom_Forge_Frame objectFrame;
            lv2_atom_forge_frame_time (&forge, 0);
            lv2_atom_forge_object (&forge, &objectFrame, 0, urids.map (LV2_PATCH__Set));
            lv2_atom_forge_key (&forge, urids.map (LV2_PATCH__property));
            lv2_atom_forge_urid (&forge, urids.map (pendingSet->first.c_str()));
            lv2_atom_forge_key (&forge, urids.map (LV2_PATCH__value));
            lv2_atom_forge_float (&forge, pendingSet->second);
            // Frames close innermost first. The forge adds each write to the size of every frame
            // still open, so an object left open would swallow what follows.
            lv2_atom_forge_pop (&forge, &objectFrame);
            pendingSet.reset();
        }

        lv2_atom_forge_pop (&forge, &sequenceFrame);
    }

    void prepareOutputSequence()
    {
        auto* seq = reinterpret_cast<LV2_Atom_Sequence*> (outSequence.data());
        seq->atom.type = urids.map (LV2_ATOM__Chunk);
        // An LV2 host announces the room in an output atom port through the size field, which
        // doesn't count the header: 8192 * 8 - 8 = 65528 bytes here. The Chunk type marks it as
        // not yet a sequence.
        seq->atom.size = (uint32_t) (sizeof (uint64_t) * outSequence.size() - sizeof (LV2_Atom));
    }

    int countPatchSets()
    {
        const auto* seq = reinterpret_cast<const LV2_Atom_Sequence*> (outSequence.data());
        if (seq->atom.type != urids.map (LV2_ATOM__Sequence))
            return 0;

        int count = 0;
        LV2_ATOM_SEQUENCE_FOREACH (seq, event)
        {
            const auto* object = reinterpret_cast<const LV2_Atom_Object*> (&event->body);
            if (lv2_atom_forge_is_object_type (&forge, event->body.type) && object->body.otype == urids.map (LV2_PATCH__Set))
                ++count;
        }
        return count;
    }

    World& world;
    UridMap urids;
    LV2_URID_Map featureMap {};
    LV2_URID_Unmap featureUnmap {};
    int32_t maxBlock = (int32_t) blockSize, minBlock = 1;
    float rateOption = (float) sampleRate;
    std::vector<LV2_Options_Option> options;
    std::vector<LV2_Feature> features;
    std::vector<const LV2_Feature*> featurePointers;
    LilvInstance* instance = nullptr;
    LV2_Atom_Forge forge {};

    std::array<std::vector<float>, 2> input { std::vector<float> (blockSize), std::vector<float> (blockSize) };
    std::array<std::vector<float>, 2> output { std::vector<float> (blockSize), std::vector<float> (blockSize) };
    std::vector<float> silence = std::vector<float> (blockSize, 0.0f);
    // Atoms have to start on 8-byte boundaries, which a vector of uint64_t ensures. The input
    // holds 1024 * 8 = 8192 bytes, the output 65536.
    std::vector<uint64_t> inSequence = std::vector<uint64_t> (1024);
    std::vector<uint64_t> outSequence = std::vector<uint64_t> (8192);
    std::array<float, 8> otherControls {};
    // Holds one message at most: a second setParameter() before the next run() replaces the first.
    // The block that sends it also empties it, so each message goes out once.
    std::optional<std::pair<std::string, float>> pendingSet;
    int enabledPort = -1, atomIn = -1, atomOut = -1;
    uint64_t sample = 0;
};

// Past the bypass's 8 ms fade at 48 kHz, with room to spare.
constexpr int blocksToSettle = 8;
constexpr float dryTolerance = 1e-6f;
// The steady tone is compressed and coloured by several dB at the defaults.
constexpr float wetDifference = 0.01f;

struct Step
{
    float enabled;
    std::optional<float> bypassSet;  // a patch:Set of "bypass" with the step's first block
    int blocks;
    // Judged on the step's last block alone, so the fade at its start isn't checked.
    bool expectDry;
};

struct BypassCase
{
    const char* name;
    std::vector<Step> steps;

    friend void PrintTo (const BypassCase& c, std::ostream* os) { *os << c.name; }
};

class Lv2Bypass : public ::testing::TestWithParam<BypassCase> {};
} // namespace

// The steps of a case run on one instance, so each starts from the state the previous one left.
// Eight blocks are 2048 samples; the block measured begins at sample 1792, 37 ms after the switch
// and well past the fade.
TEST_P (Lv2Bypass, FadesToTheDrySignalAndBackAsSwitched)
{
    World world;
    ASSERT_NE (world.plugin, nullptr);
    Lv2Instance plugin (world);
    ASSERT_TRUE (plugin.valid());

    int stepIndex = 0;
    for (const auto& step : GetParam().steps)
    {
        plugin.enabled = step.enabled;
        if (step.bypassSet)
            plugin.setParameter ("bypass", *step.bypassSet);

        for (int b = 0; b < step.blocks; ++b)
            plugin.run();

        const float difference = plugin.lastBlockDifference();
        if (step.expectDry)
            EXPECT_LE (difference, dryTolerance) << "step " << stepIndex;
        else
            EXPECT_GE (difference, wetDifference) << "step " << stepIndex;
        ++stepIndex;
    }
}

// Each step lists the host's switch, the optional bypass message, the number of blocks and whether
// dry output is expected; {} sends no message. The 100-block steps last 25600 samples, or 0.53 s,
// so a bypass that came undone only after a while would show.
INSTANTIATE_TEST_SUITE_P (
    Switches, Lv2Bypass,
    ::testing::Values (
        // The window's Bypass (a parameter message) with the host holding its switch on: the
        // host's switch must not undo it, however long it stays on.
        BypassCase { "WindowBypassWithHostSwitchHeldOn",
                     { { 1.0f, {}, blocksToSettle, false },
                       { 1.0f, 1.0f, blocksToSettle, true },
                       { 1.0f, {}, 100, true },
                       { 1.0f, 0.0f, blocksToSettle, false } } },
        // The host's own switch off and on again.
        BypassCase { "HostSwitchOffAndOn",
                     { { 1.0f, {}, blocksToSettle, false },
                       { 0.0f, {}, blocksToSettle, true },
                       { 0.0f, {}, 100, true },
                       { 1.0f, {}, blocksToSettle, false } } },
        // The host switches off while the window's Bypass is on, and on again: the later
        // change decides, so the plug-in processes again.
        BypassCase { "HostSwitchAfterWindowBypass",
                     { { 1.0f, 1.0f, blocksToSettle, true },
                       { 0.0f, {}, blocksToSettle, true },
                       { 1.0f, {}, blocksToSettle, false } } }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST (Lv2Host, SendsNoParameterMessageWhileNothingChanges)
{
    World world;
    ASSERT_NE (world.plugin, nullptr);
    Lv2Instance plugin (world);
    ASSERT_TRUE (plugin.valid());

    for (int b = 0; b < 100; ++b)
        plugin.run();
    EXPECT_EQ (plugin.patchSetsSent, 0);

    // A message from the host is taken, not echoed back.
    plugin.setParameter ("peak", 40.0f);
    for (int b = 0; b < 100; ++b)
        plugin.run();
    // The counter covers all 200 blocks, so a late echo in any of them fails here.
    EXPECT_EQ (plugin.patchSetsSent, 0);
}

TEST (Lv2Host, ListsNoPresetWithoutAName)
{
    World world;
    ASSERT_NE (world.plugin, nullptr);

    LilvNode* presetClass = world.uri (LV2_PRESETS__Preset);
    LilvNode* label = world.uri (LILV_NS_RDFS "label");
    LilvNodes* presets = lilv_plugin_get_related (world.plugin, presetClass);

    LILV_FOREACH (nodes, i, presets)
    {
        const LilvNode* preset = lilv_nodes_get (presets, i);
        // A preset's data can sit in a file of its own that loading the bundle doesn't read;
        // without this step its label could be missing from the world.
        lilv_world_load_resource (world.world, preset);
        // Null when the preset has no label. The check rejects that as well as a label of only
        // blanks and tabs; a bundle without presets passes.
        LilvNode* name = lilv_world_get (world.world, preset, label, nullptr);
        EXPECT_TRUE (name != nullptr && std::string (lilv_node_as_string (name)).find_first_not_of (" \t") != std::string::npos)
            << lilv_node_as_uri (preset);
        lilv_node_free (name);
    }

    lilv_nodes_free (presets);
    lilv_node_free (label);
    lilv_node_free (presetClass);
}

TEST (Lv2Host, AuthorHasNoAddressOfAFile)
{
    World world;
    ASSERT_NE (world.plugin, nullptr);

    LilvNode* name = lilv_plugin_get_author_name (world.plugin);
    ASSERT_NE (name, nullptr);
    EXPECT_STREQ (lilv_node_as_string (name), "Brindle Audio");
    lilv_node_free (name);

    // An e-mail address is optional. Written without a scheme, it would resolve against the bundle
    // like a relative path and come out as a file: URI, so only one that begins with mailto:
    // passes.
    if (LilvNode* email = lilv_plugin_get_author_email (world.plugin))
    {
        const std::string address = lilv_node_as_string (email);
        EXPECT_EQ (address.rfind ("mailto:", 0), 0u) << address;
        lilv_node_free (email);
    }
}
