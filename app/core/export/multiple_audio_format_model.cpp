#include "core/export/multiple_audio_format_model.h"

namespace cadro {

MultipleAudioFormatModel::MultipleAudioFormatModel(AudioFormatOptions options)
    : audioFormat(options.audioFormat)
    , includeMp3(options.includeMp3)
    , normalize(options.normalize)
    , fileFormat(options.fileFormat)
    , mp3Quality(options.mp3Quality)
    , bitDepth(options.bitDepth)
    , sampleRate(options.sampleRate)
    , routeOutput(std::move(options.routeOutput))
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
    AudioFormatOptions options;
    options.audioFormat = readEnum<AudioFormat>(map, "audioFormat");
    options.mp3Quality = readEnum<MP3Quality>(map, "mp3Quality");
    options.normalize = readEnum<Normalize>(map, "normalize");
    options.fileFormat = readEnum<FileFormat>(map, "fileFormat");
    options.includeMp3 = readBool(map, "includeMp3");
    options.bitDepth = static_cast<int>(readInt(map, "bitDepth", options.bitDepth));
    options.sampleRate = static_cast<int>(readInt(map, "sampleRate", options.sampleRate));
    options.routeOutput = readRoute(map, "routeOutput");
    auto set = std::make_shared<MultipleAudioFormatModel>(std::move(options));
    set->includeAudioTail = readBool(map, "includeAudioTail", true);
    set->addToProject = readBool(map, "addToProject");
    set->includeAutomations = readBool(map, "includeAutomations");
    set->bypassEffects = readBool(map, "bypassEffects");
    set->bounceSecondCyclePass = readBool(map, "bounceSecondCyclePass");
    return set;
}

} // namespace cadro
