// Runs the fuzz target over files and folders of inputs, without libFuzzer: the default test
// run replays the seed corpus this way with any compiler.
#include <juce_core/juce_core.h>

#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

int main (int argc, char** argv)
{
    int count = 0;

    for (int a = 1; a < argc; ++a)
    {
        const juce::File path (juce::File::getCurrentWorkingDirectory().getChildFile (argv[a]));
        auto files = path.isDirectory() ? path.findChildFiles (juce::File::findFiles, false) : juce::Array<juce::File> { path };

        for (const auto& f : files)
        {
            juce::MemoryBlock data;
            if (! f.loadFileAsData (data))
            {
                std::fprintf (stderr, "cannot read %s\n", f.getFullPathName().toRawUTF8());
                return 1;
            }
            LLVMFuzzerTestOneInput (static_cast<const std::uint8_t*> (data.getData()), data.getSize());
            ++count;
        }
    }

    std::printf ("replayed %d inputs\n", count);
    return count > 0 ? 0 : 1;
}
