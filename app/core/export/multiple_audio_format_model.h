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

/**
 * The options of one audio format: file type, bit depth, rate and the Logic Pro bounce options.
 * The export model holds one of these for itself and each of its option sets is one.
 */
struct AudioFormatOptions
{
    AudioFormat audioFormat = AudioFormat::wav;
    bool includeMp3 = false;
    MP3Quality mp3Quality = MP3Quality::high;
    Normalize normalize = Normalize::off;
    FileFormat fileFormat = FileFormat::interleaved;
    /** Bits. */
    int bitDepth = 24;
    /** Hz. */
    int sampleRate = 44100;
    bool includeAudioTail = true;
    bool addToProject = false;
    bool includeAutomations = false;
    bool bypassEffects = false;
    bool bounceSecondCyclePass = false;

    bool operator==(const AudioFormatOptions &) const = default;
};

/**
 * The options' keys of a stored map, which the export model and an option set share: absent,
 * null or unknown names take the defaults; a value of the wrong type throws JsonTypeError.
 */
AudioFormatOptions readAudioFormatOptions(const Json &map);

/** One audio format of a multi-format print: its options, told to listeners when changed, and its mix source. */
class MultipleAudioFormatModel : public ChangeNotifier, public AudioFormatOptions
{
    Q_OBJECT
public:
    explicit MultipleAudioFormatModel(AudioFormatOptions options = {}, RouteRef routeOutput = {});

    const AudioFormatOptions &options() const { return *this; }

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

    RouteRef routeOutput;
};

} // namespace cadro
