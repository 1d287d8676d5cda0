/*
 * Reads, edits and writes one option set of a print. readAudioFormatOptions is shared with the
 * export model, whose JSON holds the same format keys at its top level, while an option set also
 * carries its own route. Each setter and toggle changes one field through assignAndNotify.
 */
#include "core/export/multiple_audio_format_model.h"

namespace cadro {

AudioFormatOptions readAudioFormatOptions(const Json &map)
{
    // Starts from the struct's defaults, so an absent key keeps its default. bitDepth and
    // sampleRate pass their current value as readInt's default for this reason.
    AudioFormatOptions options;
    // Unknown or non-text names give each enumeration's fallback. For example, "mp3Quality":
    // "best" reads as high, and a missing "audioFormat" reads as wav.
    options.audioFormat = readEnum<AudioFormat>(map, "audioFormat");
    options.mp3Quality = readEnum<MP3Quality>(map, "mp3Quality");
    options.normalize = readEnum<Normalize>(map, "normalize");
    options.fileFormat = readEnum<FileFormat>(map, "fileFormat");
    options.includeMp3 = readBool(map, "includeMp3");
    options.bitDepth = static_cast<int>(readInt(map, "bitDepth", options.bitDepth));
    options.sampleRate = static_cast<int>(readInt(map, "sampleRate", options.sampleRate));
    // includeAudioTail is the one flag read as true when absent.
    options.includeAudioTail = readBool(map, "includeAudioTail", true);
    options.addToProject = readBool(map, "addToProject");
    options.includeAutomations = readBool(map, "includeAutomations");
    options.bypassEffects = readBool(map, "bypassEffects");
    options.bounceSecondCyclePass = readBool(map, "bounceSecondCyclePass");
    return options;
}

MultipleAudioFormatModel::MultipleAudioFormatModel(AudioFormatOptions options, RouteRef routeOutput)
    : AudioFormatOptions(options)
    , routeOutput(std::move(routeOutput))
{
}

void MultipleAudioFormatModel::setAudioFormat(AudioFormat value)
{
    assignAndNotify(audioFormat, value);
}

void MultipleAudioFormatModel::setBitDepth(int value)
{
    assignAndNotify(bitDepth, value);
}

void MultipleAudioFormatModel::setSampleRate(int value)
{
    assignAndNotify(sampleRate, value);
}

void MultipleAudioFormatModel::setNormalize(Normalize value)
{
    assignAndNotify(normalize, value);
}

void MultipleAudioFormatModel::toggleIncludeTailLogic()
{
    // Each toggle passes the inverse of the current value, so two calls restore the original.
    assignAndNotify(includeAudioTail, !includeAudioTail);
}

void MultipleAudioFormatModel::toggleAddToProject()
{
    assignAndNotify(addToProject, !addToProject);
}

void MultipleAudioFormatModel::toggleIncludeAutomations()
{
    assignAndNotify(includeAutomations, !includeAutomations);
}

void MultipleAudioFormatModel::toggleBypassPlugins()
{
    assignAndNotify(bypassEffects, !bypassEffects);
}

void MultipleAudioFormatModel::toggleBounceSecondCycleLogic()
{
    assignAndNotify(bounceSecondCyclePass, !bounceSecondCyclePass);
}

Json MultipleAudioFormatModel::toJson() const
{
    // The stored order of an option set, which differs from the export model's.
    Json map = Json::object();
    map["audioFormat"] = toStd(enumName(audioFormat));
    map["includeMp3"] = includeMp3;
    map["includeAudioTail"] = includeAudioTail;
    map["addToProject"] = addToProject;
    map["includeAutomations"] = includeAutomations;
    map["bypassEffects"] = bypassEffects;
    map["normalize"] = toStd(enumName(normalize));
    map["fileFormat"] = toStd(enumName(fileFormat));
    map["mp3Quality"] = toStd(enumName(mp3Quality));
    map["bitDepth"] = bitDepth;
    map["sampleRate"] = sampleRate;
    map["routeOutput"] = routeJson(routeOutput);
    map["bounceSecondCyclePass"] = bounceSecondCyclePass;
    return map;
}

AudioFormatRef MultipleAudioFormatModel::fromJson(const Json &map)
{
    requireObject(map, "audio format");
    // Options and route come from the same object, and any other key in it is ignored.
    return std::make_shared<MultipleAudioFormatModel>(readAudioFormatOptions(map), readRoute(map, "routeOutput"));
}

} // namespace cadro
