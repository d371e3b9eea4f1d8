#include "PluginLoading.h"
#include "Failure.h"

#include <fcntl.h>
#include <unistd.h>

namespace bxhost
{
namespace
{
    bool looksLikeUri (const juce::String& text)
    {
        // "scheme:rest" with a scheme of letters; an absolute or relative path never matches.
        const int colon = text.indexOfChar (':');
        return colon > 1 && text.substring (0, colon).containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ+-.");
    }

    std::string quoted (const juce::String& s) { return ("'" + s + "'").toStdString(); }

    // The URI of the plug-in an LV2 bundle's manifest declares ("<uri> a lv2:Plugin"), if any.
    juce::String declaredLv2Uri (const juce::File& bundle)
    {
        const auto manifest = bundle.getChildFile ("manifest.ttl").loadFileAsString();
        for (int at = manifest.indexOf ("a lv2:Plugin"); at > 0; at = manifest.indexOf (at + 1, "a lv2:Plugin"))
        {
            const auto before = manifest.substring (0, at).trimEnd();
            if (before.endsWithChar ('>'))
                return before.fromLastOccurrenceOf ("<", false, false).upToFirstOccurrenceOf (">", false, false);
        }
        return {};
    }

    // lilv reports every file it could not parse on stderr, several lines each; a user of
    // this tool gets bx-host's own one-line message instead. BX_HOST_VERBOSE=1 keeps them.
    class QuietStderr
    {
    public:
        QuietStderr()
        {
            if (std::getenv ("BX_HOST_VERBOSE") != nullptr)
                return;

            std::fflush (stderr);
            saved = ::dup (STDERR_FILENO);
            const int null = ::open ("/dev/null", O_WRONLY);
            if (saved >= 0 && null >= 0)
                ::dup2 (null, STDERR_FILENO);
            if (null >= 0)
                ::close (null);
        }

        ~QuietStderr()
        {
            if (saved < 0)
                return;
            std::fflush (stderr);
            ::dup2 (saved, STDERR_FILENO);
            ::close (saved);
        }

        QuietStderr (const QuietStderr&) = delete;
        QuietStderr& operator= (const QuietStderr&) = delete;

    private:
        int saved = -1;
    };
}

PluginLoader::PluginLoader() = default;
PluginLoader::~PluginLoader() = default;

juce::AudioPluginFormat& PluginLoader::formatFor (const juce::String& pathOrUri)
{
    if (looksLikeUri (pathOrUri))
    {
        if (lv2 == nullptr)
        {
            const QuietStderr quiet;
            lv2 = std::make_unique<juce::LV2PluginFormat>();
        }
        return *lv2;
    }

    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (pathOrUri);

    if (! file.exists())
        throw Failure ("no such plug-in: " + quoted (pathOrUri));

    if (file.hasFileExtension ("lv2"))
    {
        if (lv2 == nullptr)
        {
            const QuietStderr quiet;
            lv2 = std::make_unique<juce::LV2PluginFormat>();
        }
        return *lv2;
    }

    if (! file.hasFileExtension ("vst3"))
        throw Failure ("not a plug-in: " + quoted (pathOrUri) + " (expected a .vst3 bundle, an .lv2 bundle or an LV2 URI)");

    if (vst3 == nullptr)
        vst3 = std::make_unique<juce::VST3PluginFormat>();
    return *vst3;
}

juce::PluginDescription PluginLoader::describe (const juce::String& pathOrUri)
{
    auto& format = formatFor (pathOrUri);
    const auto id = looksLikeUri (pathOrUri)
                        ? pathOrUri
                        : juce::File::getCurrentWorkingDirectory().getChildFile (pathOrUri).getFullPathName();

    juce::OwnedArray<juce::PluginDescription> found;
    {
        const QuietStderr quiet;
        format.findAllTypesForFile (found, id);
    }

    // A VST3 module can hold several classes; an effect is what this host is for.
    for (auto* d : found)
        if (! d->isInstrument)
            return *d;

    if (! found.isEmpty())
        return *found[0];

    if (looksLikeUri (pathOrUri))
        throw Failure ("no installed LV2 plug-in has the URI " + quoted (pathOrUri));

    // JUCE's LV2 host always reads ~/.lv2 and the system's LV2 folders, and holds one plug-in
    // per URI: an installed copy of the same plug-in hides the bundle named here.
    if (const auto uri = declaredLv2Uri (juce::File (id)); uri.isNotEmpty())
    {
        juce::OwnedArray<juce::PluginDescription> installed;
        {
            const QuietStderr quiet;
            format.findAllTypesForFile (installed, uri);
        }
        if (! installed.isEmpty())
            throw Failure ("cannot load " + quoted (pathOrUri) + ": its plug-in " + quoted (uri)
                           + " is also installed in ~/.lv2 or /usr/lib/lv2, and LV2 hosts load one copy of a plug-in"
                             " (remove the installed copy to load this bundle)");
    }

    throw Failure ("not a plug-in: " + quoted (pathOrUri) + " (the " + format.getName().toStdString()
                   + " host found nothing to load in it)");
}

std::unique_ptr<juce::AudioPluginInstance> PluginLoader::load (const juce::String& pathOrUri, double rate, int block)
{
    const auto description = describe (pathOrUri);
    auto& format = formatFor (pathOrUri);

    juce::String error;
    auto instance = format.createInstanceFromDescription (description, rate, block, error);

    if (instance == nullptr)
        throw Failure ("cannot load " + quoted (pathOrUri) + ": "
                       + (error.isNotEmpty() ? error.toStdString() : std::string ("the plug-in refused to start")));

    return instance;
}

juce::File installedTarnBundle()
{
    // A user's install (scripts/run) first, as VST3 hosts search, then the Debian package's.
    const juce::File places[] = {
        juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".vst3/BX Tarn.vst3"),
        juce::File ("/usr/local/lib/vst3/BX Tarn.vst3"),
        juce::File ("/usr/lib/vst3/BX Tarn.vst3")
    };
    for (const auto& bundle : places)
        if (bundle.isDirectory())
            return bundle;
    return places[0];
}
}
