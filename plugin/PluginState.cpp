#include "PluginProcessor.h"
#include "StateSanitiser.h"

void TarnAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    destData.reset();

    juce::ValueTree copy;
    {
        const std::lock_guard<std::mutex> guard (stateTreeLock);
        copy = parameters.copyState();
    }

    if (auto xml = copy.createXml())
        copyXmlToBinary (*xml, destData);
}

void TarnAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // Any block that is not a state of this plug-in is ignored and changes nothing.
    const auto text = tarnstate::textFromBlock (data, sizeInBytes);

    if (text.isEmpty() || ! tarnstate::safeToParse (text))
        return;

    // Only a complete, well-formed document counts: the parser would otherwise hand back
    // whatever it managed to read of a truncated or broken one.
    juce::XmlDocument document (text);
    auto xml = document.getDocumentElement();

    if (xml == nullptr || document.getLastParseError().isNotEmpty() || ! xml->getTagName().equalsIgnoreCase (parameters.state.getType().toString()))
        return;

    tarnstate::removeDuplicateAttributes (*xml);
    auto tree = juce::ValueTree::fromXml (*xml);

    if (! tree.isValid())
        return;

    tarnstate::sanitiseValues (tree, parameters);

    const std::lock_guard<std::mutex> guard (stateTreeLock);
    parameters.replaceState (tree);
    theme.followTree();
}
