// The LV2 entry point. JUCE's LV2 client copies every audio input it declares in each run, but
// a host may leave the optional sidechain inputs unconnected (a null buffer, as LV2 allows).
// This entry stands in front of JUCE's and connects such inputs to silence, so the plug-in then
// behaves as with no sidechain routed, and never reads through a null pointer.
#define lv2_descriptor juceLv2Descriptor
#include <juce_audio_plugin_client/juce_audio_plugin_client_LV2.cpp>
#undef lv2_descriptor

namespace
{
    // The first four ports are the audio inputs: main left and right, sidechain left and right.
    constexpr uint32_t audioInputPorts = 4;

    // Zero, and never written: unconnected inputs read from it. Long enough for any block a
    // host announces (about 22 seconds at 48 kHz); in .bss, so it costs no memory of its own.
    constexpr size_t silenceLength = size_t { 1 } << 20;
    float silence[silenceLength];

    const LV2_Descriptor& juceDescriptor()
    {
        static const LV2_Descriptor* d = juceLv2Descriptor (0);
        return *d;
    }

    void connectPort (LV2_Handle instance, uint32_t port, void* data)
    {
        if (data == nullptr && port < audioInputPorts)
            data = silence;

        juceDescriptor().connect_port (instance, port, data);
    }
}

extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index)
{
    static const LV2_Descriptor descriptor = []
    {
        auto d = juceDescriptor();
        d.connect_port = connectPort;
        return d;
    }();

    return index == 0 ? &descriptor : nullptr;
}
