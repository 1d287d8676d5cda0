#pragma once

#include "core/change_notifier.h"
#include "core/export/multiple_audio_format_model.h"

namespace cadro {

/** The option sets the print settings dialog shows as tabs, in tab order. It never runs empty by removal. */
class AudioFormatList : public ChangeNotifier
{
    Q_OBJECT
public:
    AudioFormatList() = default;

    /** Appends an all-default set. */
    void addAudioFormat();
    void addAudioF(AudioFormatRef set);
    /** Removes the set at `index` unless it is the last one left; then nothing happens and nobody is told. */
    void removeAudioFormatAt(int index);

    AudioFormatSets audioFormats;
};

} // namespace cadro
