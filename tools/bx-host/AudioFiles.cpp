/*
 * Opens audio for reading and writes WAV or raw bytes through AtomicFile, reporting problems as a
 * Failure. The two whole-file writers follow one path: create the temporary file, fill it, commit.
 * A throw before the commit leaves the target as it was, since AtomicFile's destructor drops the
 * temporary file. createWavWriter leaves the commit to its caller.
 */
#include "AudioFiles.h"
#include "Failure.h"

namespace bxhost
{
namespace
{
    std::string named (const juce::File& f) { return f.getFullPathName().toStdString(); }
}

std::unique_ptr<juce::AudioFormatReader> openAudio (const juce::File& file, const char* role)
{
    if (! file.existsAsFile())
        throw Failure (std::string ("cannot read the ") + role + " file " + named (file) + ": no such file");

    auto stream = std::make_unique<juce::FileInputStream> (file);
    if (stream->failedToOpen())
        throw Failure (std::string ("cannot read the ") + role + " file " + named (file) + ": "
                       + stream->getStatus().getErrorMessage().toStdString());

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (std::move (stream)));
    if (reader == nullptr)
        throw Failure (std::string ("cannot read the ") + role + " file " + named (file) + ": not a WAV, AIFF or other supported audio file");

    // The rate test is a negated comparison so that NaN is refused too.
    if (reader->numChannels < 1 || ! (reader->sampleRate > 0.0))
        throw Failure (std::string ("cannot read the ") + role + " file " + named (file) + ": it has no channels or no sample rate");

    return reader;
}

std::unique_ptr<juce::AudioFormatWriter> createWavWriter (const AtomicFile& out, double rate, int channels, int bits)
{
    // FileOutputStream appends to an existing file, so the temporary one must still be empty here.
    auto stream = std::make_unique<juce::FileOutputStream> (out.temporary());
    if (stream->failedToOpen())
        throw Failure ("cannot write " + named (out.target()) + ": " + stream->getStatus().getErrorMessage().toStdString());

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), rate, (unsigned int) channels, bits, {}, 0));

    // createWriterFor takes a raw pointer and owns it only on success, so on this path the
    // unique_ptr still frees the stream.
    if (writer == nullptr)
        throw Failure ("cannot write " + named (out.target()) + ": WAV does not take " + std::to_string (channels)
                       + " channels at " + std::to_string ((int) rate) + " Hz and " + std::to_string (bits) + " bits");

    stream.release();   // now owned by the writer
    return writer;
}

void writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double rate)
{
    AtomicFile out (file);
    {
        // The writer must be destroyed before the commit: that completes the WAV header and closes
        // the stream, so the rename exposes a finished file.
        auto writer = createWavWriter (out, rate, audio.getNumChannels(), 32);
        if (! writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()))
            throw Failure ("cannot write " + named (file) + ": writing failed (disk full?)");
    }
    out.commit();
}

void writeBytes (const juce::File& file, const juce::MemoryBlock& bytes)
{
    AtomicFile out (file);
    if (! out.temporary().replaceWithData (bytes.getData(), bytes.getSize()))
        throw Failure ("cannot write " + named (file) + ": writing failed (disk full?)");
    out.commit();
}
}
