// The standalone application: JUCE's standalone window around the plug-in, with its settings
// (devices and the plug-in's state) kept in the family's settings folder, and the window's
// title saying so while no audio device is open.
#include <juce_audio_plugin_client/detail/juce_CheckSettingMacros.h>
#include <juce_audio_plugin_client/detail/juce_IncludeSystemHeaders.h>
#include <juce_audio_plugin_client/detail/juce_IncludeModuleHeaders.h>
#include <juce_audio_plugin_client/detail/juce_PluginUtilities.h>

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include "family/settings/SharedSettings.h"

namespace
{
    const juce::String appName = "BX Tarn";

    class TarnStandaloneApp final : public juce::JUCEApplication,
                                    private juce::ChangeListener
    {
    public:
        TarnStandaloneApp()
        {
            // The XDG settings folder the family uses, not the framework's fixed ~/.config.
            auto options = family::settingsOptions (family::sharedFolderName, appName);
            appProperties.setStorageParameters (options);
        }

        const juce::String getApplicationName() override        { return appName; }
        const juce::String getApplicationVersion() override     { return JucePlugin_VersionString; }
        bool moreThanOneInstanceAllowed() override              { return true; }
        void anotherInstanceStarted (const juce::String&) override {}

        void initialise (const juce::String&) override
        {
            // Up to four device inputs: the first two are the main input, the next two the
            // sidechain, so a device with more than two inputs can key the compressor (choose
            // them under Audio/MIDI Settings). Inputs the device lacks are silent, and a silent
            // sidechain leaves the detector on the main input.
            const juce::Array<juce::StandalonePluginHolder::PluginInOuts> channels { { 4, 2 } };
            auto holder = std::make_unique<juce::StandalonePluginHolder> (appProperties.getUserSettings(), false,
                                                                          juce::String(), nullptr, channels);
            enableSidechain (*holder);

            if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
            {
                headless = std::move (holder);  // no display: run the audio without a window
                return;
            }

            window = std::make_unique<juce::StandaloneFilterWindow> (
                appName, juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
                std::move (holder));
            window->getDeviceManager().addChangeListener (this);
            showDeviceState();
            window->setVisible (true);
        }

        void shutdown() override
        {
            // However the application is asked to quit (the window's close button, the system,
            // Ctrl-C in a terminal), the plug-in's state is kept for the next start.
            if (window != nullptr)
            {
                window->getDeviceManager().removeChangeListener (this);
                window->pluginHolder->savePluginState();
            }
            if (headless != nullptr)
                headless->savePluginState();

            headless = nullptr;
            window = nullptr;
            appProperties.saveIfNeeded();
        }

        // The title a window has while no audio device is open.
        static juce::String titleWithoutDevice()  { return appName + " - no audio device (Options, Audio/MIDI Settings)"; }

    private:
        static void enableSidechain (juce::StandalonePluginHolder& holder)
        {
            auto layout = holder.processor->getBusesLayout();
            if (layout.inputBuses.size() < 2)
                return;

            holder.stopPlaying();
            layout.inputBuses.getReference (1) = juce::AudioChannelSet::stereo();
            holder.processor->setBusesLayout (layout);
            holder.startPlaying();
        }

        void changeListenerCallback (juce::ChangeBroadcaster*) override  { showDeviceState(); }

        void showDeviceState()
        {
            const bool open = window->getDeviceManager().getCurrentAudioDevice() != nullptr;
            window->setName (open ? appName : titleWithoutDevice());
        }

        juce::ApplicationProperties appProperties;
        std::unique_ptr<juce::StandaloneFilterWindow> window;
        std::unique_ptr<juce::StandalonePluginHolder> headless;
    };
}

juce::JUCEApplicationBase* juce_CreateApplication();
juce::JUCEApplicationBase* juce_CreateApplication()  { return new TarnStandaloneApp(); }
