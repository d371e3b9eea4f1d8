// bx-host: a small command-line host that renders audio through VST3 and LV2 plug-ins.
#include "AtomicFile.h"
#include "Commands.h"
#include "Failure.h"

#include <juce_events/juce_events.h>

#include <iostream>

namespace
{
constexpr const char* usage = R"(usage:
  bx-host info PLUGIN
  bx-host render PLUGIN --in IN.wav --out OUT.wav [--sidechain SC.wav] [--set ID=VALUE ...]
                 [--state FILE] [--save-state FILE] [--block N] [--bits 16|24|32]
  bx-host bench PLUGIN [--set ID=VALUE ...] [PLUGIN [--set ...] ...] [--seconds S] [--rate R]
                [--block N] [--rounds N]
  bx-host demo [--plugin PLUGIN] [--out-dir DIR] [--set ID=VALUE ...]

PLUGIN is a .vst3 bundle, an .lv2 bundle or an LV2 plug-in URI. VALUE is the parameter's own
text ("Limit", "On"), a number in its displayed unit (clamped to its range with a warning),
or the index of a choice. The output WAV has the input's rate and channels, 32-bit float by
default, and appears only when the render succeeds. The sidechain must have the input's
sample rate and be at least as long (a longer one is cut, with a warning); mono or stereo as
the plug-in accepts. demo renders through ~/.vst3/BX Tarn.vst3 unless --plugin is given.
)";

// The first word picks the command; the words left in args go to that command, whose return value
// becomes the exit status. Errors leave as exceptions, which main turns into status 2 for wrong
// usage and 1 for the rest.
int dispatch (const juce::StringArray& words)
{
    bxhost::Arguments args (words);
    if (args.empty())
        throw bxhost::UsageError ("no command given");

    const auto command = args.take();
    // Asking for help counts as success, so the text goes to stdout with status 0. A command line
    // without words throws instead and ends on stderr with status 2.
    if (command == "--help" || command == "-h" || command == "help")
    {
        std::cout << usage;
        return 0;
    }

    if (command == "info")   return bxhost::runInfo (args);
    if (command == "render") return bxhost::runRender (args);
    if (command == "bench")  return bxhost::runBench (args);
    if (command == "demo")   return bxhost::runDemo (args);

    throw bxhost::UsageError ("unknown command '" + command.toStdString() + "'");
}
}

int main (int argc, char** argv)
{
    // VST3 hosting talks to plug-ins through JUCE's message manager; no window is ever opened.
    const juce::ScopedJuceInitialiser_GUI juce;
    // Done before any command runs, so it is in place by the time one creates an output file.
    bxhost::removeTemporaryFilesOnSignals();

    // Starts at 1 to skip the program's own name. The words are decoded as UTF-8 so that paths
    // with accented letters survive.
    juce::StringArray words;
    for (int i = 1; i < argc; ++i)
        words.add (juce::String::fromUTF8 (argv[i]));

    // Handlers are tried in order, so std::exception stands last and takes what the two above it
    // did not match.
    try
    {
        return dispatch (words);
    }
    catch (const bxhost::UsageError& e)
    {
        std::cerr << "bx-host: " << e.what() << " (bx-host --help shows the usage)" << std::endl;
        return 2;
    }
    catch (const bxhost::Failure& e)
    {
        std::cerr << "bx-host: error: " << e.what() << std::endl;
        return 1;
    }
    catch (const std::exception& e)
    {
        std::cerr << "bx-host: error: " << e.what() << std::endl;
        return 1;
    }
}
