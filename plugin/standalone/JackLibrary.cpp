/*
 * Loads libjack at run time into a table of function pointers, built once on the first get() and
 * shared from then on. Callers must check for nullptr before using it.
 */
#include "JackLibrary.h"

#include <dlfcn.h>

namespace
{
    // libjack prints every failed connection attempt; a missing server is an ordinary case here.
    void quiet (const char*) {}

    // The function's type comes from the member passed in, so a pointer always gets the signature
    // declared in the header.
    template <typename Function>
    bool lookUp (void* handle, const char* name, Function& f)
    {
        f = reinterpret_cast<Function> (dlsym (handle, name));
        return f != nullptr;
    }

    JackLibrary load (void* handle, bool& complete)
    {
        JackLibrary j;
        // The chain stops at the first missing name and leaves the later pointers null, so the
        // table is usable only when `complete` is true.
        complete = lookUp (handle, "jack_client_open", j.clientOpen)
                && lookUp (handle, "jack_client_close", j.clientClose)
                && lookUp (handle, "jack_activate", j.activate)
                && lookUp (handle, "jack_deactivate", j.deactivate)
                && lookUp (handle, "jack_port_register", j.portRegister)
                && lookUp (handle, "jack_port_get_buffer", j.portGetBuffer)
                && lookUp (handle, "jack_port_name", j.portName)
                && lookUp (handle, "jack_set_process_callback", j.setProcessCallback)
                && lookUp (handle, "jack_set_buffer_size_callback", j.setBufferSizeCallback)
                && lookUp (handle, "jack_on_info_shutdown", j.onInfoShutdown)
                && lookUp (handle, "jack_get_sample_rate", j.sampleRate)
                && lookUp (handle, "jack_get_buffer_size", j.bufferSize)
                && lookUp (handle, "jack_get_ports", j.getPorts)
                && lookUp (handle, "jack_connect", j.connect)
                && lookUp (handle, "jack_free", j.free)
                && lookUp (handle, "jack_set_error_function", j.setErrorFunction)
                && lookUp (handle, "jack_set_info_function", j.setInfoFunction);
        return j;
    }
}

const JackLibrary* JackLibrary::get()
{
    // Initialised once, even with several threads calling. A failure is kept too: a libjack
    // installed later is found only after a restart.
    static const JackLibrary* const library = []() -> const JackLibrary*
    {
        // PipeWire's JACK layer installs itself under the same name, so this finds either.
        void* handle = dlopen ("libjack.so.0", RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr)
            return nullptr;

        bool complete = false;
        // Static, so its address outlives the lambda. The library is never unloaded after success,
        // because these pointers lead into it.
        static const JackLibrary loaded = load (handle, complete);
        if (! complete)
            return nullptr;

        loaded.setErrorFunction (quiet);
        loaded.setInfoFunction (quiet);
        return &loaded;
    }();

    return library;
}

jack_client_t* JackLibrary::open (const char* name) const
{
    // With JackNoStartServer, a missing server yields nullptr instead of being launched.
    jack_status_t status {};
    return clientOpen (name, JackNoStartServer, &status);
}
