/*
 * Produces a picture of the plug-in's window after it has reacted to a generated signal. render
 * sets up the processor, creates the editor and takes over its timers, then alternates a few audio
 * blocks with one round of timer callbacks before drawing the window. The helpers search the
 * component tree for timers, for the inner editor and for a control by its help text. Parameters,
 * bus layout, window size and any held control are all settled before the first block is
 * processed.
 */
#include "Snapshot.h"

#include "family/ui/ScalingEditor.h"
#include "plugin/editor/PluginEditor.h"
#include "plugin/PluginProcessor.h"

#include <cmath>
#include <vector>

namespace snapshot
{
namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;
    constexpr double tickSeconds = 0.033;

    // A drum-like pulse over a chord: level changes the compressor and the meters can show.
    struct Programme
    {
        // Counts sample frames, not calls: the caller advances it once both channels have been
        // read, so left and right share the same time.
        long n = 0;
        // The fixed seed gives the same noise on each run. Each call takes one draw, so the two
        // channels get different noise.
        juce::Random noise { 7 };

        float next (int channel)
        {
            const double t = (double) n / sampleRate;
            const double beat = std::fmod (t, 0.5);
            // The hit restarts every half second and fades fast: 0.1 s in, it is at exp(-1.8),
            // about 0.17.
            const double hit = std::exp (-beat * 18.0);
            const double chord = 0.18 * std::sin (2.0 * juce::MathConstants<double>::pi * 110.0 * t)
                               + 0.12 * std::sin (2.0 * juce::MathConstants<double>::pi * (channel == 0 ? 277.2 : 329.6) * t);
            // The sine runs on beat rather than t, so each hit starts at phase zero and has the
            // same shape.
            const double drum = hit * (0.55 * std::sin (2.0 * juce::MathConstants<double>::pi * 60.0 * beat)
                                       + 0.25 * (noise.nextDouble() * 2.0 - 1.0));
            return (float) (chord + drum);
        }
    };

    // Visits a parent before its children. It finds components that are themselves timers, by
    // public inheritance; a timer held as a member of a component is not reached.
    void forEachTimer (juce::Component& root, const std::function<void (juce::Timer&)>& call)
    {
        if (auto* timer = dynamic_cast<juce::Timer*> (&root))
            call (*timer);

        for (auto* child : root.getChildren())
            forEachTimer (*child, call);
    }

    template <typename Type>
    Type* find (juce::Component& root)
    {
        if (auto* found = dynamic_cast<Type*> (&root))
            return found;

        for (auto* child : root.getChildren())
            if (auto* found = find<Type> (*child))
                return found;

        return nullptr;
    }

    // The control whose help text starts with `words`.
    juce::Component* controlWithHelp (juce::Component& root, const juce::String& words)
    {
        // Tests a child before its descendants, and the first match in tree order wins, so longer
        // words may be needed to tell similar help texts apart. The root itself is not tested.
        for (auto* child : root.getChildren())
        {
            if (auto* tip = dynamic_cast<juce::SettableTooltipClient*> (child); tip != nullptr && tip->getTooltip().startsWithIgnoreCase (words))
                return child;
            if (auto* found = controlWithHelp (*child, words))
                return found;
        }
        return nullptr;
    }
}

juce::Image render (const Request& request, juce::String& error)
{
    // Declared before the editor, so it is destroyed after it.
    TarnAudioProcessor processor;
    processor.themeState().setFallback (request.dark);

    for (const auto& id : request.parameters.getAllKeys())
    {
        auto* parameter = processor.ioState().getParameter (id);
        if (parameter == nullptr)
        {
            error = "no parameter " + id;
            return {};
        }
        // The request holds plain values, while the parameter takes its position in the range from
        // 0 to 1.
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (request.parameters[id].getFloatValue()));
    }

    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::stereo());
    layout.inputBuses.add (juce::AudioChannelSet::disabled());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    processor.setBusesLayout (layout);
    processor.prepareToPlay (sampleRate, blockSize);

    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());

    // The window's own timers run on wall-clock time; here they tick with the audio instead,
    // so the picture is the same on every machine. Only those that run tick: a timer that
    // another one paces is ticked through it.
    std::vector<juce::Timer*> running;
    // Whether a timer runs must be read before stopTimer, which clears it. The pointers belong to
    // the editor's components and are valid only while those exist.
    forEachTimer (*editor, [&running] (juce::Timer& t)
    {
        if (t.isTimerRunning())
            running.push_back (&t);
        t.stopTimer();
    });

    // An editor that is not a ScalingEditor has its current size taken as the base. With a base
    // width of 800, a scale of 1.5 gives 1200.
    int width = editor->getWidth(), height = editor->getHeight();
    if (auto* scaling = dynamic_cast<family::ScalingEditor*> (editor.get()))
    {
        width = scaling->baseWidth;
        height = scaling->baseHeight;
    }
    editor->setSize (juce::roundToInt (width * request.scale), juce::roundToInt (height * request.scale));

    if (request.focus.isNotEmpty())
    {
        auto* content = find<TarnAudioProcessorEditor> (*editor);
        auto* control = content != nullptr ? controlWithHelp (*content, request.focus) : nullptr;
        if (control == nullptr)
        {
            error = "no control whose help starts with \"" + request.focus + "\"";
            return {};
        }

        const auto now = juce::Time::getCurrentTime();
        // The press goes straight to the tracker, with the control as its target, and not through
        // the control's own mouse handling. No release follows, so the press is still held when
        // the picture is taken.
        content->pressTracker().mouseDown ({ juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f,
                                             0.0f, 0.0f, control, control, now, {}, now, 1, false });
    }

    Programme programme;
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    // 0.033 * 48000 / 512 is 3.09, rounded to 3 blocks or 1536 frames per tick. Two seconds make
    // ceil(60.6) = 61 ticks. Zero seconds make none, so the window is drawn before any audio.
    const int blocksPerTick = juce::roundToInt (tickSeconds * sampleRate / blockSize);
    const int ticks = (int) std::ceil (request.seconds / tickSeconds);

    for (int tick = 0; tick < ticks; ++tick)
    {
        for (int b = 0; b < blocksPerTick; ++b)
        {
            // processBlock overwrites the buffer with its output, so both channels are refilled
            // for each block.
            for (int i = 0; i < blockSize; ++i, ++programme.n)
                for (int ch = 0; ch < 2; ++ch)
                    buffer.setSample (ch, i, programme.next (ch));

            processor.processBlock (buffer, midi);
        }

        // Called directly on this thread, after the audio of the tick, so the callbacks see the
        // levels just processed and never overlap with processBlock.
        for (auto* timer : running)
            timer->timerCallback();
    }

    // At a factor of 1 the image has exactly the editor's size in pixels; the requested scale is
    // already in that size.
    return editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
}
}
