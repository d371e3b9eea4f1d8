// bx-snapshot: the plug-in window as a picture, for looking at the design without a host.
//   usage: bx-snapshot --out window.png [--scale 1.0] [--theme light|dark] [--seconds 2]
//                      [--set parameterID=value]... [--focus "How much"]
// The user's settings are never read or written: the run has its own settings folder.
#include "Snapshot.h"

#include <cstdio>
#include <cstdlib>

namespace
{
    // Returns the exit status for a bad request, so callers can report and leave in one statement.
    // A file that cannot be written gives 1 instead.
    int usage (const char* why)
    {
        std::fprintf (stderr, "bx-snapshot: %s\nusage: bx-snapshot --out FILE.png [--scale S (0.7 to 2.5)] "
                              "[--theme light|dark] [--seconds T] [--set ID=VALUE]... [--focus HELP-WORDS]\n", why);
        return 2;
    }

    bool writePng (const juce::Image& image, const juce::File& file)
    {
        // FileOutputStream appends to an existing file, so an old picture has to go first or the
        // new data would land behind it.
        file.deleteFile();
        juce::FileOutputStream stream (file);
        juce::PNGImageFormat png;
        return stream.openedOk() && png.writeImageToStream (image, stream);
    }
}

int main (int argc, char** argv)
{
    snapshot::Request request;
    juce::String out;

    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);
        // Each option takes exactly one value, so an option in last place is an error.
        if (i + 1 >= argc)
            return usage (("missing value after " + arg).toRawUTF8());

        const juce::String value (argv[++i]);
        // A repeated option overrides the earlier one, except that --set adds up over different
        // IDs. --set splits at the first equals sign. A --set without one, or a theme other than
        // the two names, falls through to the unknown argument branch.
        if (arg == "--out")           out = value;
        else if (arg == "--scale")    request.scale = value.getDoubleValue();
        else if (arg == "--seconds")  request.seconds = value.getDoubleValue();
        else if (arg == "--focus")    request.focus = value;
        else if (arg == "--set" && value.containsChar ('='))
            request.parameters.set (value.upToFirstOccurrenceOf ("=", false, false),
                                    value.fromFirstOccurrenceOf ("=", false, false));
        else if (arg == "--theme" && (value == "light" || value == "dark"))  request.dark = value == "dark";
        else return usage (("unknown argument " + arg + " " + value).toRawUTF8());
    }

    if (out.isEmpty())
        return usage ("no output file");
    // Written as a negated range so that NaN, which fails every comparison, is rejected too.
    if (! (request.scale >= 0.7 && request.scale <= 2.5))
        return usage ("scale out of range");
    if (! (request.seconds >= 0.0 && request.seconds <= 60.0))
        return usage ("seconds out of range");

    // createTempFile only picks an unused name; the folder is made on the next line. The variable
    // must be set before JUCE starts and the processor is built, since they may look up the
    // settings path from then on.
    const auto settings = juce::File::createTempFile ("bx-snapshot-settings");
    settings.createDirectory();
    ::setenv ("XDG_CONFIG_HOME", settings.getFullPathName().toRawUTF8(), 1);

    // The inner scope shuts JUCE down before the settings folder is deleted. It has no early
    // return, so the deletion is reached whether or not the render succeeds.
    int result = 0;
    {
        // Declared first so that it outlives the image and everything render creates.
        const juce::ScopedJuceInitialiser_GUI juce;
        juce::String error;
        const auto image = snapshot::render (request, error);

        // A relative path is taken from the working directory, while an absolute one is used as it
        // stands.
        const juce::File file = juce::File::getCurrentWorkingDirectory().getChildFile (out);

        if (image.isNull())
        {
            result = usage (error.toRawUTF8());
        }
        else if (! writePng (image, file))
        {
            std::fprintf (stderr, "bx-snapshot: cannot write %s\n", file.getFullPathName().toRawUTF8());
            result = 1;
        }
        else
        {
            std::printf ("%s %dx%d\n", file.getFullPathName().toRawUTF8(), image.getWidth(), image.getHeight());
        }
    }

    settings.deleteRecursively();
    return result;
}
