#pragma once

#include "family/dsp/IoStage.h"
#include "family/ui/FamilyPalette.h"
#include "family/ui/IoHost.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <cstdlib>

namespace uitest
{
    // A processor that is nothing but an IoHost: the strip's and meters' parameters, an I/O
    // stage, a theme flag and whether it has gain match.
    class TestHost : public juce::AudioProcessor,
                     public family::IoHost
    {
    public:
        explicit TestHost (bool hasMatch = true)
            : juce::AudioProcessor (BusesProperties().withInput ("In", juce::AudioChannelSet::stereo())
                                                     .withOutput ("Out", juce::AudioChannelSet::stereo())),
              state (*this, nullptr, "STATE", layout()), match (hasMatch)
        {
            stage.prepare (48000.0);
        }

        static juce::AudioProcessorValueTreeState::ParameterLayout layout()
        {
            juce::AudioProcessorValueTreeState::ParameterLayout l;
            l.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "inGain", 1 }, "In",
                                                                juce::NormalisableRange<float> (-24.0f, 24.0f, 0.1f), 0.0f));
            l.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "outGain", 1 }, "Out",
                                                                juce::NormalisableRange<float> (-24.0f, 24.0f, 0.1f), 0.0f));
            l.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "gainMatch", 1 }, "Match", false));
            l.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "bypass", 1 }, "Bypass", false));
            l.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { "mode", 1 }, "Mode",
                                                                 juce::StringArray { "Compress", "Limit" }, 0));
            return l;
        }

        void set (const char* id, float plain)
        {
            auto* p = state.getParameter (id);
            p->setValueNotifyingHost (p->convertTo0to1 (plain));
        }

        float get (const char* id) const  { return state.getRawParameterValue (id)->load(); }

        juce::AudioProcessorValueTreeState& ioState() override  { return state; }
        family::IoStage& ioStage() override                    { return stage; }
        const char* ioOutputId() const override                { return "outGain"; }
        bool ioHasMatch() const override                       { return match; }
        bool ioDark() const override                           { return dark.load(); }

        const juce::String getName() const override            { return "test"; }
        void prepareToPlay (double, int) override              {}
        void releaseResources() override                       {}
        void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
        double getTailLengthSeconds() const override           { return 0.0; }
        bool acceptsMidi() const override                      { return false; }
        bool producesMidi() const override                     { return false; }
        juce::AudioProcessorEditor* createEditor() override    { return nullptr; }
        bool hasEditor() const override                        { return false; }
        int getNumPrograms() override                          { return 1; }
        int getCurrentProgram() override                       { return 0; }
        void setCurrentProgram (int) override                  {}
        const juce::String getProgramName (int) override       { return {}; }
        void changeProgramName (int, const juce::String&) override {}
        void getStateInformation (juce::MemoryBlock&) override {}
        void setStateInformation (const void*, int) override   {}

        juce::AudioProcessorValueTreeState state;
        family::IoStage stage;
        std::atomic<bool> dark { false };
        bool match;
    };

    // A mouse event at (x, y) in `c`, as the framework would deliver it, with `mods` held.
    inline juce::MouseEvent mouseAt (juce::Component& c, float x, float y, juce::ModifierKeys mods = {})
    {
        const auto now = juce::Time::getCurrentTime();
        return { juce::Desktop::getInstance().getMainMouseSource(), { x, y }, mods,
                 juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                 juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                 juce::MouseInputSource::defaultTiltY, &c, &c, now, { x, y }, now, 1, false };
    }

    // Records what a component asks to repaint: every repaint() of a visible component reaches
    // its cached image first, which here keeps the area and stops it there.
    struct RepaintLog : juce::CachedComponentImage
    {
        explicit RepaintLog (juce::Component& c) : owner (c) {}

        bool invalidateAll() override  { areas.add (owner.getLocalBounds()); ++requests; return false; }
        bool invalidate (const juce::Rectangle<int>& area) override  { areas.add (area); ++requests; return false; }
        void paint (juce::Graphics&) override {}
        void releaseResources() override {}
        void clear()  { areas.clear(); requests = 0; }

        juce::Component& owner;
        juce::RectangleList<int> areas;
        int requests = 0;
    };

    // Shows `c` and logs its repaints from now on; the component owns the log.
    inline RepaintLog& logRepaints (juce::Component& c)
    {
        c.setVisible (true);
        auto* log = new RepaintLog (c);
        c.setCachedComponentImage (log);
        log->clear();
        return *log;
    }

    // The component painted alone at scale 1 onto an opaque background.
    inline juce::Image render (juce::Component& c, juce::Colour background)
    {
        juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
        juce::Graphics g (image);
        g.fillAll (background);
        c.paintEntireComponent (g, true);
        return image;
    }

    // How far two colours are apart, in the largest 8-bit channel difference.
    inline int distance (juce::Colour a, juce::Colour b)
    {
        return std::max ({ std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                           std::abs (a.getBlue() - b.getBlue()), std::abs (a.getAlpha() - b.getAlpha()) });
    }

    // Pixels of random colours from a fixed seed (opaque ones in an RGB image), so that a pixel
    // copied from the wrong place, or blended by other arithmetic, shows.
    inline juce::Image noise (juce::Image::PixelFormat format, int w, int h, int seed)
    {
        juce::Random random (seed);
        juce::Image image (format, w, h, false);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                image.setPixelAt (x, y, juce::Colour ((juce::uint32) random.nextInt()));
        return image;
    }

    // How many pixels of two images of one size differ at all.
    inline int differences (const juce::Image& a, const juce::Image& b)
    {
        int n = 0;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                n += a.getPixelAt (x, y).getARGB() != b.getPixelAt (x, y).getARGB();
        return n;
    }

    // `top` at the opacity `alpha` (out of 255) over an opaque `under`.
    inline juce::Colour over (juce::Colour under, juce::Colour top, int alpha)
    {
        return under.overlaidWith (top.withAlpha ((juce::uint8) alpha));
    }
}

// Compares a pixel with an expected colour, within `tolerance` per 8-bit channel.
#define EXPECT_PIXEL(image, x, y, expected, tolerance)                                          \
    EXPECT_LE (uitest::distance ((image).getPixelAt ((x), (y)), (expected)), (tolerance))        \
        << "pixel (" << (x) << ", " << (y) << ") is " << (image).getPixelAt ((x), (y)).toString() \
        << ", expected " << (expected).toString()
