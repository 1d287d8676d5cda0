#pragma once

#include "core/change_notifier.h"
#include "core/enumerations.h"
#include "core/json_fwd.h"
#include "core/route_output.h"

#include <memory>
#include <vector>

namespace cadro {

class MultipleAudioFormatModel;
using AudioFormatRef = std::shared_ptr<MultipleAudioFormatModel>;
using AudioFormatSets = std::vector<AudioFormatRef>;

/** What an option set may be given at construction; the rest starts at its defaults. */
struct AudioFormatOptions
{
    AudioFormat audioFormat = AudioFormat::wav;
    bool includeMp3 = false;
    MP3Quality mp3Quality = MP3Quality::high;
    Normalize normalize = Normalize::off;
    FileFormat fileFormat = FileFormat::interleaved;
    int bitDepth = 24;
    int sampleRate = 44100;
    RouteRef routeOutput;
};

/** One audio format of a multi-format print: file type, bit depth, rate and the Logic Pro bounce options. */
class MultipleAudioFormatModel : public ChangeNotifier
{
    Q_OBJECT
public:
    explicit MultipleAudioFormatModel(AudioFormatOptions options = {});

    void setAudioFormat(AudioFormat value);
    void setBitDepth(int value);
    void setSampleRate(int value);
    void setNormalize(Normalize value);
    void toggleIncludeTailLogic();
    void toggleAddToProject();
    void toggleIncludeAutomations();
    void toggleBypassPlugins();
    void toggleBounceSecondCycleLogic();

    Json toJson() const;
    /** Absent, null or unknown names take the defaults; a value of the wrong type throws JsonTypeError. */
    static AudioFormatRef fromJson(const Json &map);

    AudioFormat audioFormat;
    bool includeMp3;
    bool includeAudioTail = true;
    bool addToProject = false;
    bool includeAutomations = false;
    bool bypassEffects = false;
    bool bounceSecondCyclePass = false;
    Normalize normalize;
    FileFormat fileFormat;
    MP3Quality mp3Quality;
    /** Bits. */
    int bitDepth;
    /** Hz. */
    int sampleRate;
    RouteRef routeOutput;
};

} // namespace cadro
