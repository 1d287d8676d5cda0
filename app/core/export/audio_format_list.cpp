/*
 * Keeps the print settings' option sets in an ordered list of shared sets. Changes to the list
 * itself notify listeners, while changes made inside a set are not listened to here.
 */
#include "core/export/audio_format_list.h"

#include <stdexcept>
#include <string>

namespace cadro {

void AudioFormatList::addAudioFormat()
{
    audioFormats.push_back(std::make_shared<MultipleAudioFormatModel>());
    notifyListeners();
}

void AudioFormatList::addAudioF(AudioFormatRef set)
{
    audioFormats.push_back(std::move(set));
    notifyListeners();
}

void AudioFormatList::removeAudioFormatAt(int index)
{
    // With one set or none left, every index returns quietly, even one that is out of range,
    // because this test comes before the range check.
    if (audioFormats.size() <= 1)
        return;
    if (index < 0 || static_cast<std::size_t>(index) >= audioFormats.size())
        throw std::out_of_range("No audio format at index " + std::to_string(index));
    audioFormats.erase(audioFormats.begin() + index);
    notifyListeners();
}

} // namespace cadro
