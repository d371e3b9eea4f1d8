/*
 * Runs the bx-host executable as a child process and supplies the audio helpers its tests need.
 * runHost() captures the exit code and both output streams; the WAV functions move buffers to and
 * from disk, the generators build repeatable test signals, and the last two functions reduce
 * buffers to a single figure for comparison.
 */
#include "HostRun.h"

#include <cmath>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Passed on to the child, which therefore sees the same HOME and configuration folder as the test
// process.
extern char** environ;

namespace bxtest
{
HostRun runHost (const std::vector<std::string>& args)
{
    // stdout and stderr go to files, so that neither can block the child, and the exit status
    // is read with waitpid, so that a crash is told apart from an error exit.
    const auto outFile = juce::File::createTempFile (".out"), errFile = juce::File::createTempFile (".err");

    std::vector<std::string> words { BX_HOST_PATH };
    words.insert (words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // Pointers are taken only after `words` is complete, since growing it could move the strings.
    // The list ends with a null pointer, as posix_spawn requires.
    for (auto& w : words)
        argv.push_back (w.data());
    argv.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, outFile.getFullPathName().toRawUTF8(), O_WRONLY | O_TRUNC | O_CREAT, 0600);
    posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, errFile.getFullPathName().toRawUTF8(), O_WRONLY | O_TRUNC | O_CREAT, 0600);

    HostRun run;
    pid_t pid = 0;
    if (posix_spawn (&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0)
    {
        int status = 0;
        waitpid (pid, &status, 0);
        // An ordinary exit gives its status, 0 to 255; an end by signal gives -1, which no
        // ordinary exit can produce.
        run.exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : -1;
    }
    posix_spawn_file_actions_destroy (&actions);

    // Read after waitpid, when the child has finished writing.
    run.out = outFile.loadFileAsString().toStdString();
    run.err = errFile.loadFileAsString().toStdString();
    outFile.deleteFile();
    errFile.deleteFile();
    return run;
}

void writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double rate)
{
    // FileOutputStream appends to an existing file, so an old one has to go first.
    file.deleteFile();
    juce::WavAudioFormat wav;
    // The writer takes ownership of the stream, and its destruction completes the file. At 32 bits
    // JUCE stores floating-point samples, so levels are not rounded to integers.
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), rate,
                                                                          (unsigned int) audio.getNumChannels(), 32, {}, 0));
    writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}

juce::AudioBuffer<float> readWav (const juce::File& file, double* rate)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::FileInputStream (file), true));
    // A file that is not a readable WAV gives an empty buffer and leaves `rate` untouched.
    if (reader == nullptr)
        return {};

    juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    if (rate != nullptr)
        *rate = reader->sampleRate;
    return audio;
}

juce::AudioBuffer<float> steppedSine (int channels, double rate, double hz, std::vector<float> levels, double stepSeconds)
{
    // Frames per level: 0.5 s at 48000 Hz is 24000. The sine's phase runs on from one level to the
    // next, so only the amplitude steps.
    const int step = (int) (stepSeconds * rate);
    juce::AudioBuffer<float> audio (channels, step * (int) levels.size());

    for (int i = 0; i < audio.getNumSamples(); ++i)
    {
        const float s = levels[(size_t) (i / step)] * (float) std::sin (juce::MathConstants<double>::twoPi * hz * i / rate);
        for (int ch = 0; ch < channels; ++ch)
            audio.setSample (ch, i, ch == 0 ? s : 0.8f * s);   // channels differ, so a swap shows
    }
    return audio;
}

juce::AudioBuffer<float> bursts (int channels, double rate, double seconds)
{
    juce::AudioBuffer<float> audio (channels, (int) (seconds * rate));
    for (int i = 0; i < audio.getNumSamples(); ++i)
    {
        const double t = i / rate;
        // 0.2 s on, 0.2 s off. At 90 Hz a burst holds 18 whole cycles, so it starts and ends near
        // a zero crossing.
        const bool on = std::fmod (t, 0.4) < 0.2;
        const float s = on ? 0.9f * (float) std::sin (juce::MathConstants<double>::twoPi * 90.0 * t) : 0.0f;
        for (int ch = 0; ch < channels; ++ch)
            audio.setSample (ch, i, s);
    }
    return audio;
}

// The loops follow the size of `a`, so `b` must have at least as many channels and samples.
float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    float largest = 0.0f;
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
            largest = std::max (largest, std::abs (a.getSample (ch, i) - b.getSample (ch, i)));
    return largest;
}

double rmsDb (const juce::AudioBuffer<float>& audio)
{
    double sum = 0.0;
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            sum += (double) audio.getSample (ch, i) * audio.getSample (ch, i);
    // The mean is taken over all channels together. The tiny offset keeps the logarithm finite:
    // silence gives -300 dB.
    return 10.0 * std::log10 (sum / ((double) audio.getNumChannels() * audio.getNumSamples()) + 1e-30);
}
}
