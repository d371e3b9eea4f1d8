#pragma once

#include <atomic>

// Follows a host's own on/off switch (LV2's "enabled" port) onto the plug-in's Bypass.
//
// Only a change of the host's switch counts: a host that holds its switch on never undoes the
// window's Bypass, and whichever of the two moved last decides. The audio thread never writes
// the bypass parameter itself (that would lock); until the parameter has taken the host's
// choice, the choice overrides it, and the message thread copies it into the parameter so that
// the window shows it.
class HostEnableFollower
{
public:
    // Audio thread, once per block: the bypass the engine is to use.
    bool bypass (bool hostEnabled, bool parameterBypass) noexcept
    {
        if (hostEnabled != lastHostEnabled)
        {
            lastHostEnabled = hostEnabled;
            wanted = ! hostEnabled;
            parameterAtSwitch = parameterBypass;
            overriding = wanted != parameterBypass;
            switchCount = (switchCount + 1) & countMask;
        }
        else if (overriding && (shown.load (std::memory_order_acquire) == switchCount
                                || parameterBypass != parameterAtSwitch))
        {
            // The parameter has taken the switch's choice, or was moved since the switch and
            // so is newer: from here on it decides.
            overriding = false;
        }

        pending.store (overriding ? switchCount * 2 + (wanted ? 1 : 0) : none, std::memory_order_release);
        return overriding ? wanted : parameterBypass;
    }

    // Message thread: the value the bypass parameter is to take to show the host's switch
    // (0 or 1), or a negative number when there is nothing to show.
    int pendingParameterValue() const noexcept
    {
        const int p = pending.load (std::memory_order_acquire);
        return p < 0 ? none : p & 1;
    }

    // Message thread: the parameter now holds the value pendingParameterValue() gave.
    void parameterShown() noexcept
    {
        if (const int p = pending.load (std::memory_order_acquire); p >= 0)
            shown.store (p / 2, std::memory_order_release);
    }

private:
    static constexpr int none = -1;
    static constexpr int countMask = 0x3fffffff;

    // Audio thread only.
    bool lastHostEnabled = true;
    bool wanted = false;
    bool parameterAtSwitch = false;
    bool overriding = false;
    int switchCount = 0;

    std::atomic<int> pending { none };  // switch count and wanted bypass, while overriding
    std::atomic<int> shown { -1 };      // the switch count whose choice the parameter holds
};
