// The standalone application: JUCE's standalone window around the plug-in, with its settings
// (devices and the plug-in's state) kept in the family's settings folder, a JACK client of its
// own when a JACK server (or PipeWire's JACK layer) runs, the sidechain fed from the device's
// third and fourth inputs, and the window's title saying so while no audio device is open.
#include <juce_audio_plugin_client/detail/juce_CheckSettingMacros.h>
#include <juce_audio_plugin_client/detail/juce_IncludeSystemHeaders.h>
#include <juce_audio_plugin_client/detail/juce_IncludeModuleHeaders.h>
#include <juce_audio_plugin_client/detail/juce_PluginUtilities.h>

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include "JackDeviceType.h"
#include "SidechainRouter.h"

#include "family/settings/SharedSettings.h"

namespace
{
    const juce::String appName = "BX Tarn";

    // Puts a SidechainRouter between JUCE's audio player and the plug-in, with the plug-in's
    // stereo sidechain enabled (JUCE creates plug-ins with their main buses only). Done again
    // whenever the plug-in is created anew.
    class SidechainRouting
    {
    public:
        void attach (juce::StandalonePluginHolder& holder)
        {
            holder.stopPlaying();

            auto layout = holder.processor->getBusesLayout();
            if (layout.inputBuses.size() > 1)
            {
                layout.inputBuses.getReference (1) = juce::AudioChannelSet::stereo();
                holder.processor->setBusesLayout (layout);
            }

            auto next = std::make_unique<SidechainRouter> (*holder.processor);
            holder.player.setProcessor (next.get());
            router = std::move (next);  // the player has let go of the previous one
        }

        void detach (juce::StandalonePluginHolder& holder)
        {
            holder.stopPlaying();
            router = nullptr;
        }

    private:
        std::unique_ptr<SidechainRouter> router;
    };

    // JUCE's window, whose "Reset to default state" creates the plug-in anew: the routing
    // follows it.
    class TarnStandaloneWindow final : public juce::StandaloneFilterWindow
    {
    public:
        TarnStandaloneWindow (std::unique_ptr<juce::StandalonePluginHolder> holder, SidechainRouting& r)
            : juce::StandaloneFilterWindow (appName,
                                            juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
                                            std::move (holder)),
              routing (r)
        {
        }

    private:
        static constexpr int resetItem = 4;

        // The framework's Options menu, item for item, with the reset handled here.
        void buttonClicked (juce::Button*) override
        {
            juce::PopupMenu m;
            m.addItem (1, TRANS ("Audio/MIDI Settings..."));
            m.addSeparator();
            m.addItem (2, TRANS ("Save current state..."));
            m.addItem (3, TRANS ("Load a saved state..."));
            m.addSeparator();
            m.addItem (resetItem, TRANS ("Reset to default state"));

            m.showMenuAsync (juce::PopupMenu::Options(), [safe = SafePointer<TarnStandaloneWindow> (this)] (int result)
            {
                if (auto* w = safe.getComponent(); w != nullptr && result != 0)
                    w->menuChosen (result);
            });
        }

        void menuChosen (int result)
        {
            if (result != resetItem)
            {
                handleMenuResult (result);
                return;
            }

            routing.detach (*pluginHolder);
            resetToDefaultState();
            routing.attach (*pluginHolder);
        }

        SidechainRouting& routing;
    };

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
            auto& settings = *appProperties.getUserSettings();
            const auto savedSetup = settings.getXmlValue ("audioSetup");
            keepInputOpen (settings);

            const juce::Array<juce::StandalonePluginHolder::PluginInOuts> channels { { SidechainRouter::inputs, SidechainRouter::outputs } };
            auto holder = std::make_unique<juce::StandalonePluginHolder> (&settings, false,
                                                                          juce::String(), nullptr, channels);
            routing.attach (*holder);
            preferJack (holder->deviceManager, savedSetup.get());

            if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
            {
                headless = std::move (holder);  // no display: run the audio without a window
                return;
            }

            window = std::make_unique<TarnStandaloneWindow> (std::move (holder), routing);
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
                routing.detach (*window->pluginHolder);
            }
            if (headless != nullptr)
            {
                headless->savePluginState();
                routing.detach (*headless);
            }

            headless = nullptr;
            window = nullptr;
            appProperties.saveIfNeeded();
        }

        // The title a window has while no audio device is open.
        static juce::String titleWithoutDevice()  { return appName + " - no audio device (Options, Audio/MIDI Settings)"; }

    private:
        // JUCE mutes the input of an application whose output could feed back into it, unless
        // told otherwise, and a compressor with a muted input looks broken. So the input is open
        // unless the user mutes it (Options, Audio/MIDI Settings, where the choice is kept); the
        // window then says so and offers to unmute it.
        static void keepInputOpen (juce::PropertySet& settings)
        {
            if (! settings.containsKey ("shouldMuteInput"))
                settings.setValue ("shouldMuteInput", false);
        }

        // The framework's device types know nothing of our JACK client, so it joins them here,
        // after the holder has opened what it could. It is chosen when a server runs, unless the
        // user last chose another type; a saved JACK set-up falls back to ALSA without a server.
        static void preferJack (juce::AudioDeviceManager& devices, const juce::XmlElement* savedSetup)
        {
            auto jack = std::make_unique<JackDeviceType>();
            jack->scanForDevices();
            const bool serverRunning = jack->getDefaultDeviceIndex (false) >= 0;
            devices.addAudioDeviceType (std::move (jack));

            const auto savedType = savedSetup != nullptr ? savedSetup->getStringAttribute ("deviceType") : juce::String();
            if (! serverRunning || (savedType.isNotEmpty() && savedType != JackDeviceType::typeName))
                return;

            // A first start opens the server with every port in use (a type chosen after
            // start-up would otherwise open with the device manager's defaults, outputs off,
            // and be opened again), in one go, so that connections made from outside stay.
            juce::XmlElement firstStart ("DEVICESETUP");
            firstStart.setAttribute ("deviceType", JackDeviceType::typeName);
            firstStart.setAttribute ("audioInputDeviceName", JackDeviceType::deviceName);
            firstStart.setAttribute ("audioOutputDeviceName", JackDeviceType::deviceName);

            devices.initialise (SidechainRouter::inputs, SidechainRouter::outputs,
                                savedType.isNotEmpty() ? savedSetup : &firstStart, true);
        }

        void changeListenerCallback (juce::ChangeBroadcaster*) override  { showDeviceState(); }

        void showDeviceState()
        {
            const bool open = window->getDeviceManager().getCurrentAudioDevice() != nullptr;
            window->setName (open ? appName : titleWithoutDevice());
        }

        juce::ApplicationProperties appProperties;
        SidechainRouting routing;
        std::unique_ptr<TarnStandaloneWindow> window;
        std::unique_ptr<juce::StandalonePluginHolder> headless;
    };
}

juce::JUCEApplicationBase* juce_CreateApplication();
juce::JUCEApplicationBase* juce_CreateApplication()  { return new TarnStandaloneApp(); }
