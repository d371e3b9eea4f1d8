// The standalone application as a JACK client, under a JACK server the test starts itself
// (the dummy driver needs no sound card): its ports, its sound against the processor driven
// directly, its sidechain, and its state kept from one start to the next.
#include "support/ProcessorDriver.h"
#include "support/TestEnvironment.h"

#include "family/settings/SharedSettings.h"

#include <jack/jack.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <thread>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
using namespace std::chrono_literals;

constexpr int rate = 48000;
constexpr int period = 256;
const juce::String serverName = "bx-test-" + juce::String (getpid());

// A program started with fork and exec, stopped with SIGINT as Ctrl-C would.
class Process
{
public:
    explicit Process (const juce::StringArray& args)
    {
        std::vector<std::string> strings;
        for (auto& a : args)
            strings.push_back (a.toStdString());

        pid = fork();
        if (pid == 0)
        {
            std::vector<char*> argv;
            for (auto& s : strings)
                argv.push_back (s.data());
            argv.push_back (nullptr);

            // Quiet: the server and the application report on every start.
            if (const int devNull = open ("/dev/null", O_WRONLY); devNull >= 0)
                dup2 (devNull, STDOUT_FILENO);
            execvp (argv[0], argv.data());
            _exit (127);
        }
    }

    ~Process() { stop (SIGTERM); }

    bool running()
    {
        if (pid <= 0)
            return false;
        int status = 0;
        if (waitpid (pid, &status, WNOHANG) == pid)
        {
            exitStatus = status;
            pid = -1;
            return false;
        }
        return true;
    }

    // Asks the program to stop and waits up to ten seconds; returns its exit status.
    int stop (int signal = SIGINT)
    {
        if (pid > 0)
        {
            kill (pid, signal);
            for (int i = 0; i < 100 && running(); ++i)
                std::this_thread::sleep_for (100ms);
            if (running())
            {
                kill (pid, SIGKILL);
                waitpid (pid, &exitStatus, 0);
                pid = -1;
            }
        }
        return exitStatus;
    }

private:
    pid_t pid = -1;
    int exitStatus = -1;
};

jack_client_t* openClient (const char* name)
{
    jack_status_t status {};
    return jack_client_open (name, JackNoStartServer, &status);
}

// Plays four channels into the application (main left and right, sidechain left and right) and
// records its two outputs, sample for sample with what it played.
class TestClient
{
public:
    explicit TestClient (jack_client_t* c) : client (c)
    {
        for (auto* name : { "play_main_l", "play_main_r", "play_side_l", "play_side_r" })
            outs.push_back (jack_port_register (client, name, JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0));
        for (auto* name : { "record_l", "record_r" })
            ins.push_back (jack_port_register (client, name, JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0));
        jack_set_process_callback (client, process, this);
    }

    ~TestClient() { jack_client_close (client); }

    // Plays `signal` (four channels) once through the application's named ports.
    juce::AudioBuffer<float> playThrough (const juce::String& app, const juce::AudioBuffer<float>& signal)
    {
        playing = &signal;
        recorded.setSize (2, signal.getNumSamples());
        recorded.clear();
        position = 0;

        jack_activate (client);
        const char* targets[] = { "in_left", "in_right", "sidechain_left", "sidechain_right" };
        for (int i = 0; i < 4; ++i)
            connect (jack_port_name (outs[(size_t) i]), app + ":" + targets[i]);
        connect (app + ":out_left", jack_port_name (ins[0]));
        connect (app + ":out_right", jack_port_name (ins[1]));

        // Starts the signal at the beginning of a period after every connection is made.
        started = true;
        const auto limit = std::chrono::steady_clock::now() + 2s + std::chrono::milliseconds (signal.getNumSamples() * 1000 / rate);
        while (position.load() < signal.getNumSamples() && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for (20ms);

        jack_deactivate (client);
        started = false;
        return recorded;
    }

private:
    // The application's ports exist a moment before it is active and takes connections.
    void connect (const juce::String& from, const juce::String& to)
    {
        for (int i = 0; i < 100; ++i)
        {
            const int result = jack_connect (client, from.toRawUTF8(), to.toRawUTF8());
            if (result == 0 || result == EEXIST)
                return;
            std::this_thread::sleep_for (50ms);
        }
        ADD_FAILURE() << "could not connect " << from << " to " << to;
    }

    static int process (jack_nframes_t frames, void* self)
    {
        auto& t = *static_cast<TestClient*> (self);
        const bool on = t.started;
        const int start = on ? t.position.load() : 0;
        const int total = on && t.playing != nullptr ? t.playing->getNumSamples() : 0;

        for (size_t ch = 0; ch < t.outs.size(); ++ch)
        {
            auto* out = static_cast<float*> (jack_port_get_buffer (t.outs[ch], frames));
            for (jack_nframes_t i = 0; i < frames; ++i)
                out[i] = start + (int) i < total ? t.playing->getSample ((int) ch, start + (int) i) : 0.0f;
        }

        for (size_t ch = 0; ch < t.ins.size(); ++ch)
        {
            const auto* in = static_cast<const float*> (jack_port_get_buffer (t.ins[ch], frames));
            for (jack_nframes_t i = 0; i < frames && start + (int) i < total; ++i)
                t.recorded.setSample ((int) ch, start + (int) i, in[i]);
        }

        if (on)
            t.position = start + (int) frames;
        return 0;
    }

    jack_client_t* client;
    std::vector<jack_port_t*> outs, ins;
    const juce::AudioBuffer<float>* playing = nullptr;
    juce::AudioBuffer<float> recorded;
    std::atomic<int> position { 0 };
    std::atomic<bool> started { false };
};

// A programme that moves the compressor: quiet and loud tones in turns on the main input, and
// a loud tone on the sidechain in its second half when `keyed`.
juce::AudioBuffer<float> programme (double seconds, bool keyed)
{
    const int n = (int) (seconds * rate);
    juce::AudioBuffer<float> b (4, n);
    b.clear();
    for (int i = 0; i < n; ++i)
    {
        const double t = (double) i / rate;
        const double level = std::fmod (t, 0.5) < 0.25 ? 0.6 : 0.08;
        const float main = (float) (level * std::sin (2.0 * bxtest::pi * 220.0 * t));
        b.setSample (0, i, main);
        b.setSample (1, i, main * 0.8f);
        if (keyed && i >= n / 2)
        {
            const float key = (float) (0.9 * std::sin (2.0 * bxtest::pi * 330.0 * t));
            b.setSample (2, i, key);
            b.setSample (3, i, key);
        }
    }
    // Quieter main tones while keyed, so that the key alone would bring the gain down.
    if (keyed)
        for (int ch = 0; ch < 2; ++ch)
            b.applyGain (ch, n / 2, n - n / 2, 0.25f);
    return b;
}

// The processor driven directly, as the application runs it: stereo main and sidechain, idle
// for a second before the signal as the application is before the test plays into it.
juce::AudioBuffer<float> processDirectly (const juce::MemoryBlock& state, const juce::AudioBuffer<float>& signal)
{
    bxtest::ProcessorDriver d (2, 2);
    d.processor.setStateInformation (state.getData(), (int) state.getSize());
    d.prepare (rate, period);
    d.run (1.0, [] (int, long) { return 0.0f; });

    juce::AudioBuffer<float> out (2, signal.getNumSamples());
    juce::AudioBuffer<float> block (4, period);
    for (int start = 0; start < signal.getNumSamples(); start += period)
    {
        const int len = std::min (period, signal.getNumSamples() - start);
        block.setSize (4, len, false, false, true);
        for (int ch = 0; ch < 4; ++ch)
            block.copyFrom (ch, 0, signal, ch, start, len);
        d.process (block);
        for (int ch = 0; ch < 2; ++ch)
            out.copyFrom (ch, start, block, ch, 0, len);
    }
    return out;
}

// Level in dB of 50 ms windows of channel 0.
std::vector<double> windowLevels (const juce::AudioBuffer<float>& b, int offset = 0)
{
    const int w = rate / 20;
    std::vector<double> levels;
    for (int start = 0; start + w + offset <= b.getNumSamples(); start += w)
        levels.push_back (juce::Decibels::gainToDecibels ((double) b.getRMSLevel (0, start + offset, w), -120.0));
    return levels;
}

// How many windows differ by more than a quarter dB: in levels, and so in the gain taken off
// (input level minus output). A loaded machine may drop a period now and then (the server runs
// without real-time priority), which touches a window or two and no more.
struct Apart
{
    size_t count = 0;
    std::string which;
};

Apart windowsApart (const std::vector<double>& got, const std::vector<double>& want)
{
    Apart apart;
    for (size_t i = 0; i < std::min (got.size(), want.size()); ++i)
        if (std::abs (got[i] - want[i]) > 0.25)
        {
            apart.which += "window " + std::to_string (i) + ": " + std::to_string (got[i]) + " dB against " + std::to_string (want[i]) + " dB\n";
            ++apart.count;
        }
    return apart;
}

// The application's output can trail the signal by whole periods (the test client and the
// application form a loop in the graph); the lag is the whole number of periods that fits best.
int periodsOfLag (const juce::AudioBuffer<float>& recorded, const juce::AudioBuffer<float>& expected)
{
    int best = 0;
    double bestError = 1e300;
    for (int lag = 0; lag <= 4; ++lag)
    {
        double error = 0.0;
        const int shift = lag * period;
        for (int i = 0; i + shift < recorded.getNumSamples(); ++i)
            error += std::pow (recorded.getSample (0, i + shift) - expected.getSample (0, i), 2.0);
        if (error < bestError)
        {
            bestError = error;
            best = lag;
        }
    }
    return best;
}

class JackStandalone : public ::testing::Test
{
protected:
    // One server for the suite, stopped cleanly: a server that is killed leaves its shared
    // memory behind, and JACK refuses new servers once too many are left.
    static void SetUpTestSuite()
    {
        setenv ("JACK_DEFAULT_SERVER", serverName.toRawUTF8(), 1);
        setenv ("JACK_NO_AUDIO_RESERVATION", "1", 1);
        unsetenv ("DISPLAY");  // the application runs its audio without a window

        server = new Process (juce::StringArray { "jackd", "--no-realtime", "-n", serverName,
                                                  "-d", "dummy", "-r", juce::String (rate), "-p", juce::String (period) });
    }

    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }

    void SetUp() override
    {
        bxtest::clearConfigFolder();

        for (int i = 0; i < 100 && client == nullptr && server->running(); ++i)
        {
            client = openClient ("bx-test-client");
            if (client == nullptr)
                std::this_thread::sleep_for (100ms);
        }
        if (client == nullptr)
            GTEST_SKIP() << "No JACK server could be started (jackd from Debian's jackd2 package)";
    }

    void TearDown() override
    {
        app.reset();
        if (tester != nullptr)
            tester.reset();
        else if (client != nullptr)
            jack_client_close (client);
        client = nullptr;
    }

    // Starts the application and waits for its ports; returns its client name.
    juce::String startApplication()
    {
        app = std::make_unique<Process> (juce::StringArray { BX_STANDALONE_PATH });
        for (int i = 0; i < 150 && app->running(); ++i)
        {
            if (const char** ports = jack_get_ports (client, "^BX Tarn[^:]*:", JACK_DEFAULT_AUDIO_TYPE, 0))
            {
                juce::StringArray names;
                for (auto** p = ports; *p != nullptr; ++p)
                    names.add (*p);
                jack_free (ports);
                // Ready once active: it then connects its output to the server's playback.
                const bool connected = names.size() >= 6 && isConnected (names[0].upToFirstOccurrenceOf (":", true, false) + "out_left");
                if (connected)
                {
                    appPorts = names;
                    return names[0].upToFirstOccurrenceOf (":", false, false);
                }
            }
            std::this_thread::sleep_for (100ms);
        }
        return {};
    }

    bool isConnected (const juce::String& port) const
    {
        jack_port_t* p = jack_port_by_name (client, port.toRawUTF8());
        return p != nullptr && jack_port_connected (p) > 0;
    }

    TestClient& testClient()
    {
        if (tester == nullptr)
            tester = std::make_unique<TestClient> (client);
        return *tester;
    }

    static juce::File appSettingsFile()
    {
        return family::settingsFileFor (family::settingsOptions (family::sharedFolderName, "BX Tarn"));
    }

    static inline Process* server = nullptr;
    std::unique_ptr<Process> app;
    jack_client_t* client = nullptr;  // owned by the test client once it exists
    std::unique_ptr<TestClient> tester;
    juce::StringArray appPorts;
};

juce::MemoryBlock stateWith (float peak, float mode)
{
    bxtest::ProcessorDriver d;
    d.set ("peak", peak);
    d.set ("mode", mode);
    juce::MemoryBlock state;
    d.processor.getStateInformation (state);
    return state;
}
} // namespace

TEST_F (JackStandalone, AppearsWithSixNamedPorts)
{
    const auto name = startApplication();
    ASSERT_EQ (name, "BX Tarn");

    juce::StringArray expected;
    for (auto* port : { "in_left", "in_right", "sidechain_left", "sidechain_right", "out_left", "out_right" })
        expected.add (name + ":" + port);
    appPorts.sort (false);
    expected.sort (false);
    EXPECT_EQ (appPorts, expected);

    // At the server's rate: the application follows it rather than asking for its own.
    EXPECT_EQ (jack_get_sample_rate (client), (jack_nframes_t) rate);
    EXPECT_EQ (app->stop(), 0);
}

// A state stored by an earlier session is restored, the sound matches the processor driven
// directly with that state, and quitting keeps both the state and the JACK set-up.
TEST_F (JackStandalone, ProcessesAsTheProcessorAndKeepsItsStateAcrossStarts)
{
    const auto state = stateWith (60.0f, 1.0f);
    family::updateSettings (family::settingsOptions (family::sharedFolderName, "BX Tarn"),
                            [&] (juce::PropertiesFile& f) { f.setValue ("filterState", state.toBase64Encoding()); });

    const auto name = startApplication();
    ASSERT_FALSE (name.isEmpty());

    const auto signal = programme (3.0, false);
    const auto recorded = testClient().playThrough (name, signal);
    const auto expected = processDirectly (state, signal);
    const int lag = periodsOfLag (recorded, expected) * period;

    const auto got = windowLevels (recorded, lag);
    const auto want = windowLevels (expected);
    const auto in = windowLevels (signal);
    ASSERT_GE (got.size(), 50u);
    const auto apart = windowsApart (got, want);
    EXPECT_LE (apart.count, got.size() / 20) << apart.which;
    double largestReduction = 0.0;
    for (size_t i = 0; i < got.size(); ++i)
        largestReduction = std::max (largestReduction, in[i] - got[i]);
    // At Peak Reduction 60 in Limit the loud tones are held down hard.
    EXPECT_GT (largestReduction, 6.0);

    ASSERT_EQ (app->stop(), 0);

    auto settings = family::openSettings (family::settingsOptions (family::sharedFolderName, "BX Tarn"));
    const auto setup = settings->getXmlValue ("audioSetup");
    ASSERT_NE (setup, nullptr) << appSettingsFile().loadFileAsString();
    EXPECT_EQ (setup->getStringAttribute ("deviceType"), "JACK");
    EXPECT_FALSE (settings->getBoolValue ("shouldMuteInput", true));

    juce::MemoryBlock saved;
    ASSERT_TRUE (saved.fromBase64Encoding (settings->getValue ("filterState")));
    bxtest::ProcessorDriver restored;
    restored.processor.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_FLOAT_EQ (restored.processor.ioState().getRawParameterValue ("peak")->load(), 60.0f);
    EXPECT_FLOAT_EQ (restored.processor.ioState().getRawParameterValue ("mode")->load(), 1.0f);

    // The second start comes back as the same JACK client.
    EXPECT_EQ (startApplication(), "BX Tarn");
}

TEST_F (JackStandalone, SidechainPortsKeyTheCompressor)
{
    const auto name = startApplication();
    ASSERT_FALSE (name.isEmpty());

    const auto signal = programme (3.0, true);
    const auto recorded = testClient().playThrough (name, signal);
    const auto defaults = stateWith (28.0f, 0.0f);
    const auto expected = processDirectly (defaults, signal);
    const int lag = periodsOfLag (recorded, expected) * period;

    // The same main signal with nothing on the sidechain.
    auto unkeyed = signal;
    unkeyed.clear (2, 0, unkeyed.getNumSamples());
    unkeyed.clear (3, 0, unkeyed.getNumSamples());
    const auto withoutKey = windowLevels (processDirectly (defaults, unkeyed));

    const auto got = windowLevels (recorded, lag);
    const auto want = windowLevels (expected);
    const size_t half = got.size() / 2;
    ASSERT_GE (got.size(), 50u);

    const auto apart = windowsApart (got, want);
    EXPECT_LE (apart.count, got.size() / 20) << apart.which;
    double keyedReduction = 0.0;
    for (size_t i = half + 2; i < got.size(); ++i)
        keyedReduction = std::max (keyedReduction, withoutKey[i] - got[i]);
    // The loud key brings the main signal down well below where it stands without it.
    EXPECT_GT (keyedReduction, 3.0);
}
