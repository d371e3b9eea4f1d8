#pragma once

#include <jack/jack.h>

// The JACK client library, loaded at run time: the application starts, and falls back to ALSA,
// on a machine without libjack. Only the calls the application makes are looked up.
struct JackLibrary
{
    // The loaded library, or nullptr when libjack is missing or lacks a call we need.
    static const JackLibrary* get();

    decltype (&::jack_client_open) clientOpen = nullptr;
    decltype (&::jack_client_close) clientClose = nullptr;
    decltype (&::jack_activate) activate = nullptr;
    decltype (&::jack_deactivate) deactivate = nullptr;
    decltype (&::jack_port_register) portRegister = nullptr;
    decltype (&::jack_port_get_buffer) portGetBuffer = nullptr;
    decltype (&::jack_port_name) portName = nullptr;
    decltype (&::jack_set_process_callback) setProcessCallback = nullptr;
    decltype (&::jack_set_buffer_size_callback) setBufferSizeCallback = nullptr;
    decltype (&::jack_on_info_shutdown) onInfoShutdown = nullptr;
    decltype (&::jack_get_sample_rate) sampleRate = nullptr;
    decltype (&::jack_get_buffer_size) bufferSize = nullptr;
    decltype (&::jack_get_ports) getPorts = nullptr;
    decltype (&::jack_connect) connect = nullptr;
    decltype (&::jack_free) free = nullptr;
    decltype (&::jack_set_error_function) setErrorFunction = nullptr;
    decltype (&::jack_set_info_function) setInfoFunction = nullptr;

    // Opens a client of the given name on the running server without starting one.
    jack_client_t* open (const char* name) const;
};
