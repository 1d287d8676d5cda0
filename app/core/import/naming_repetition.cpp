/*
 * Finds what the names of a batch of files have in common. Each name is lower-cased, stripped of
 * audio extensions and split into words. Every run of consecutive words is counted once per file.
 * Runs found in every file that contain no instrument word are preferred, multi-word runs first,
 * longest first. If none qualifies, the answer is the first naming-table row that each file names
 * by its word or by one of its alternative spellings. The vocabulary set is built from the table
 * once, on first use.
 */
#include "core/import/naming_repetition.h"

#include "core/logging.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <map>

namespace cadro {

const std::vector<NamingRow> &namingTable()
{
    // Row order matters because the fallback returns the first row that every file matches.
    // Alternatives are read only on flagged rows, so "Sweep" contributes just its name.
    static const std::vector<NamingRow> table{
    {"backing vocal", true, QStringList{"backing vox", "backingvox", "backing voice", "backingvoice", "backing vocal", "backingvocal", "Backingvocals", "backing voices", "backingvoices", "backing vocals"}},
    {"BV", true, QStringList{"vox bv", "bv vox"}},
    {"choir"},
    {"choirs"},
    {"BVG"},
    {"BGV"},
    {"double", true, QStringList{"dbl"}},
    {"Harmonies"},
    {"breath"},
    {"chorus"},
    {"uuhs"},
    {"aahs"},
    {"oohs"},
    {"adlib", true, QStringList{"ad lib"}},
    {"adlibs", true, QStringList{"ad libs"}},
    {"Chant"},
    {"bass", true, QStringList{"bass guitar", "bassguitar", "bass gtr", "bassgtr", "bs"}},
    {"808"},
    {"brass"},
    {"flugelhorn"},
    {"french horn", true, QStringList{"french horns", "frenchhorn", "frenchhorns"}},
    {"horn", true, QStringList{"horns"}},
    {"trombone", true, QStringList{"tbn"}},
    {"trumpet"},
    {"tuba"},
    {"Drums", true, QStringList{"Drms", "drm", "drum"}},
    {"Rimshot", true, QStringList{"rim"}},
    {"floor"},
    {"rack"},
    {"rack tom", true, QStringList{"racktom", "tom rack", "tomrack"}},
    {"floor tom", true, QStringList{"floortom", "tom floor", "tomfloor"}},
    {"Tom"},
    {"China"},
    {"Claps", true, QStringList{"Clap"}},
    {"Crash"},
    {"Cymbal", true, QStringList{"cym"}},
    {"drum machine"},
    {"Hi Hat", true, QStringList{"Hi Hats", "hihats", "hihat", "hh"}},
    {"Hat"},
    {"Hats"},
    {"Kick"},
    {"BD"},
    {"Overhead", true, QStringList{"OH", "ohv", "overheads", "ohs", "ohl", "ohr"}},
    {"Ride"},
    {"Sequencer"},
    {"Snaps", true, QStringList{"Snap"}},
    {"Snare", true, QStringList{"Snr", "sn"}},
    {"guitar", true, QStringList{"Gtr", "guitr", "gtr", "guitrs", "guitars", "guit", "gt"}},
    {"dobro"},
    {"acoustic guitar", true, QStringList{"acgtr", "ac gtr"}},
    {"electric guitar", true, QStringList{"elgtr", "el gtr", "elecgtr", "elec gtr"}},
    {"lap steel", true, QStringList{"lapsteel"}},
    {"nylon"},
    {"pedalsteel", true, QStringList{"pedal steel"}},
    {"ukulele"},
    {"keyboard", true, QStringList{"Kbd", "keys", "kbds", "keyboards"}},
    {"key"},
    {"synth", true, QStringList{"synthesizer", "synthesizers"}},
    {"arp"},
    {"pad"},
    {"clavinet", true, QStringList{"clav"}},
    {"Grand Piano", true, QStringList{"grandpiano"}},
    {"hammond"},
    {"mellotron"},
    {"Organ"},
    {"piano", true, QStringList{"pno"}},
    {"pluck"},
    {"rhodes"},
    {"Wurlitzer", true, QStringList{"wurli"}},
    {"mix"},
    {"room"},
    {"Accordion"},
    {"melodica"},
    {"theremin"},
    {"Percussions", true, QStringList{"perc", "percs", "percussion"}},
    {"afoxe"},
    {"agogo"},
    {"bombo"},
    {"cabasa"},
    {"cajon"},
    {"castanet"},
    {"clave", true, QStringList{"claves"}},
    {"conga"},
    {"cowbell"},
    {"cuica"},
    {"cunono"},
    {"glockenspiel"},
    {"guasa"},
    {"guiro"},
    {"llenties"},
    {"maraca"},
    {"maracas"},
    {"marimba"},
    {"ocarina"},
    {"ocarinas"},
    {"paliteo"},
    {"pandeirola"},
    {"pandero"},
    {"shaker"},
    {"stomps"},
    {"Tamborim"},
    {"tambourine", true, QStringList{"tamb"}},
    {"timpani"},
    {"triangle", true, QStringList{"triangolo", "triangulo"}},
    {"vibraphone"},
    {"whistle"},
    {"woodblock"},
    {"woodblocks"},
    {"Mallet"},
    {"Xylophone"},
    {"sfx", true, QStringList{"Fx"}},
    {"glitch"},
    {"shout"},
    {"alarm"},
    {"animal"},
    {"bells", true, QStringList{"bell"}},
    {"bleep"},
    {"cartoon"},
    {"crowd"},
    {"dialogue"},
    {"door"},
    {"Downlifter"},
    {"explosion"},
    {"foley"},
    {"grain"},
    {"gun"},
    {"money"},
    {"Riser"},
    {"sci-fi"},
    {"siren"},
    {"static"},
    {"Sweep", true, std::nullopt},
    {"textures"},
    {"train"},
    {"Uplifter"},
    {"vehicle"},
    {"weather"},
    {"Strings", true, QStringList{"Strs", "str", "string"}},
    {"upright"},
    {"balalaika"},
    {"banjo"},
    {"cello"},
    {"dulcimer"},
    {"erhu"},
    {"guzheng"},
    {"harp"},
    {"hurdy gurdy"},
    {"koto"},
    {"mandolin", true, QStringList{"mando"}},
    {"nyckelharpa"},
    {"oud"},
    {"pipa"},
    {"shamisen"},
    {"sitar"},
    {"viola"},
    {"violin"},
    {"vocal", true, QStringList{"Vox", "vocs", "voice", "vocals", "voxes", "voices", "voc"}},
    {"verse"},
    {"Growl"},
    {"falsetto"},
    {"LV"},
    {"whisper"},
    {"woodwind", true, QStringList{"woodwinds"}},
    {"tenor"},
    {"bagpipes", true, QStringList{"Bagpipe"}},
    {"clarinet"},
    {"flute", true, QStringList{"pan flute"}},
    {"harmonica"},
    {"oboe"},
    {"bassoon"},
    {"Sax", true, QStringList{"Saxophone"}},
    };
    return table;
}

QString fileBaseName(QString name)
{
    // Every occurrence anywhere is removed, case-sensitively. ".aiff" goes before ".aif" because
    // the reverse order would turn "x.aiff" into "xf".
    for (const char *extension : {".wav", ".mp3", ".aiff", ".aif"})
        name.remove(QLatin1String(extension));
    return name;
}

QStringList splitWords(const QString &text)
{
    // A run of separators splits only once, and SkipEmptyParts drops the empty pieces at the ends.
    // Example: "Lead_Vox - take.2" gives [Lead, Vox, take, 2].
    static const QRegularExpression separators(QStringLiteral("[_\\-.\\s]+"));
    return text.split(separators, Qt::SkipEmptyParts);
}

// Formats the word lists for the log line, for example [[kick, in], [snare]].
static QString shown(const std::vector<QStringList> &wordLists)
{
    QStringList lists;
    for (const QStringList &words : wordLists)
        lists.append(QStringLiteral("[") + words.join(QStringLiteral(", ")) + QStringLiteral("]"));
    return QStringLiteral("[") + lists.join(QStringLiteral(", ")) + QStringLiteral("]");
}

static const QSet<QString> &vocabulary()
{
    // Names and alternatives are lower-cased to match the lower-cased words. An entry with a space
    // can never equal one split word, so only single-word entries affect the candidate filter.
    static const QSet<QString> words = [] {
        QSet<QString> out;
        for (const NamingRow &row : namingTable()) {
            out.insert(row.name.toLower());
            if (row.isAlternative && row.alternatives) {
                for (const QString &alternative : *row.alternatives)
                    out.insert(alternative.toLower());
            }
        }
        return out;
    }();
    return words;
}

QString haveNamingRepetition(const QStringList &names)
{
    // A single name or an empty list has nothing to compare, so the result is "".
    if (names.size() < 2)
        return {};

    std::vector<QStringList> wordLists;
    for (const QString &name : names)
        wordLists.push_back(splitWords(fileBaseName(name.toLower())));
    console(QStringLiteral("names ") + shown(wordLists));

    // Every run of consecutive words, counted once per file, in the order first met.
    QStringList order;
    // std::map sorts phrases alphabetically, which is why `order` keeps them in first-met order.
    std::map<QString, qsizetype> counts;
    for (const QStringList &words : wordLists) {
        // The set is per file, so a phrase repeated within one name counts once. A count equal to
        // the number of names then means every file holds the phrase.
        QSet<QString> seen;
        for (qsizetype length = 1; length <= words.size(); ++length) {
            for (qsizetype start = 0; start + length <= words.size(); ++start) {
                const QString phrase = words.mid(start, length).join(QLatin1Char(' '));
                if (seen.contains(phrase))
                    continue;
                seen.insert(phrase);
                // The post-increment inserts a zero for a new phrase, and the comparison detects
                // that first sighting.
                if (counts[phrase]++ == 0)
                    order.append(phrase);
            }
        }
    }

    QStringList candidates;
    for (const QString &phrase : order) {
        if (counts[phrase] != names.size())
            continue;
        const QStringList words = phrase.split(QLatin1Char(' '));
        const bool instrumentWord
            = std::any_of(words.begin(), words.end(), [](const QString &w) { return vocabulary().contains(w); });
        // This rejects runs containing an instrument word, and single words under 3 characters
        // such as take numbers. Example: "song_kick_01" and "song_snare_01" share "song" and "01";
        // "01" is too short, so "song" qualifies.
        if (!instrumentWord && (phrase.contains(QLatin1Char(' ')) || phrase.size() >= 3))
            candidates.append(phrase);
    }
    if (!candidates.isEmpty()) {
        // The sort is stable, so equal lengths keep first-met order. The loop then lets any
        // multi-word run beat a longer single word: "verylongword" and "my song" give "my song".
        std::stable_sort(candidates.begin(), candidates.end(),
                         [](const QString &a, const QString &b) { return a.size() > b.size(); });
        for (const QString &candidate : candidates) {
            if (candidate.contains(QLatin1Char(' ')))
                return candidate;
        }
        // Only single words remain at this point, and the longest, earliest one is returned.
        return candidates.first();
    }

    // Example: "kick_in" and "kick_out" share only "kick", which the filter rejects. The row
    // "Kick" then matches both files and is returned in its table spelling.
    for (const NamingRow &row : namingTable()) {
        QStringList keywords{row.name.toLower()};
        if (row.isAlternative && row.alternatives) {
            for (const QString &alternative : *row.alternatives)
                keywords.append(alternative.toLower());
        }
        // Files may match through different spellings. "vox_1" and "vocals_2" both match the row
        // "vocal".
        const bool everyFile = std::all_of(wordLists.begin(), wordLists.end(), [&](const QStringList &words) {
            return std::any_of(keywords.begin(), keywords.end(), [&](const QString &k) { return words.contains(k); });
        });
        if (everyFile)
            return row.name;
    }
    return {};
}

QString haveNamingRepetition(const FileList &files)
{
    QStringList names;
    // File names are collected in list order, then handled the same way as plain names.
    for (const FileRef &file : files)
        names.append(file->name);
    return haveNamingRepetition(names);
}

} // namespace cadro
