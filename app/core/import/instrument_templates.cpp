/*
 * Holds the 15 default instrument classes as a constant table, each with its palette row and
 * column and its ordered type ids. instrumentTemplates exposes the table read-only.
 * templateClassOfType finds the class of a type id by scanning the table in order.
 */
#include "core/import/instrument_templates.h"

namespace cadro {

namespace {

// The default classes: their palette cell and their types, in order.
const InstrumentTemplate templates[] = {
    {"Percussion", 2, 12,
     {"Percussion", "Cymbal", "Shaker", "Bell", "Tambourine", "Conga", "Chime", "Bongo", "Cabasa", "Clave",
      "Cowbell", "Maraca", "Triangle", "Wood block", "Marimba", "Xylophone", "Guasa", "Cunono", "Paliteo", "Bombo",
      "Darbuka", "Tubular bells", "Stomps", "Pandeirola", "Afox\u00e9", "Cuica", "Cajon", "Llenties", "Timpani",
      "Guiro", "Castanet", "Vibraphone", "Glockerenspiel", "Pandero", "Agogo", "Ocarina"}},
    {"Drums", 1, 12, {"Drums", "Overhead", "Kick", "Snare", "HiHat", "Ride", "Tom", "Clap", "Crash", "Rimshot"}},
    {"Bass", 0, 20, {"Bass", "Bass synth"}},
    {"Guitars", 1, 14, {"Guitar", "Acoustic Guitar", "Electric Guitar", "Dobro", "Lap steel", "Ukulele"}},
    {"Synth", 1, 4, {"Synth"}},
    {"Keyboards", 0, 4,
     {"Piano", "Keyboard", "Hammond", "Clavinet", "Mellotron", "Wurlitzer", "Grand Piano", "Rhodes",
      "Electric Piano", "Organ", "Electric Organ", "Harpsichord"}},
    {"Brass", 2, 1, {"Trumpet", "Brass", "Trombone", "French Horn", "Flugelhorn", "Tuba", "Bass tuba", "Horns"}},
    {"Strings", 2, 2,
     {"Strings", "Violin", "Viola", "Cello", "Harp", "Double Bass", "Banjo", "Mandolin", "Dulcimer", "Balalaika",
      "Guzheng", "Koto", "Shamisen", "Pipa", "Erhu", "Nyckelharpa", "Hurdy Gurdy", "Oud", "Sitar"}},
    {"Vocals", 0, 8, {"Vocal", "Adlib", "Whistle"}},
    {"Backing Vocal", 0, 9, {"Backing vocal"}},
    {"Woodwinds", 1, 2,
     {"Flute", "Woodwind", "Bass Flute", "Clarinet", "Oboe", "Bassoon", "Bagpipes", "Harmonica", "Sax"}},
    {"SFX", 0, 11, {"SFX"}},
    {"Room", 2, 22, {"Room"}},
    {"Sample", 2, 22, {"Sample"}},
    {"Mix", 2, 22, {"Mix"}},
};

} // namespace

// The span views the static array itself, so nothing is copied and it stays valid for the whole
// program.
std::span<const InstrumentTemplate> instrumentTemplates()
{
    return templates;
}

// The match is exact and case-sensitive, and the first template in table order wins. Example:
// "Kick" is in the second template, so it gives "Drums"; "kick" matches no entry and gives "".
QString templateClassOfType(const QString &typeId)
{
    for (const auto &t : templates) {
        for (const char *id : t.types) {
            if (typeId == QString::fromUtf8(id))
                return QString::fromUtf8(t.id);
        }
    }
    // This is reached for type ids that no template lists, such as "Snap" or "Drum machine".
    return {};
}

} // namespace cadro
