#include "instrument_recognition.h"

#include "audio_analysis.h"
#include "core/import/instrument_templates.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <map>
#include <stdexcept>

namespace cadro {

namespace {

struct Alias
{
    const char *keyword;
    const char *typeId;
};

// Short forms and plurals that engineers write into stem names. Every built-in id is a
// keyword of its own type as well.
const Alias aliases[] = {
    {"drum", "Drums"}, {"drm", "Drums"}, {"drms", "Drums"}, {"kit", "Drums"},
    {"kik", "Kick"}, {"bd", "Kick"}, {"bass drum", "Kick"}, {"bassdrum", "Kick"},
    {"sn", "Snare"}, {"snr", "Snare"}, {"snares", "Snare"},
    {"hh", "HiHat"}, {"hihat", "HiHat"}, {"hat", "HiHat"}, {"hats", "HiHat"}, {"hihats", "HiHat"}, {"hi hats", "HiHat"},
    {"oh", "Overhead"}, {"ohs", "Overhead"}, {"ohl", "Overhead"}, {"ohr", "Overhead"}, {"overheads", "Overhead"},
    {"toms", "Tom"}, {"floortom", "Tom"}, {"racktom", "Tom"},
    {"claps", "Clap"}, {"snaps", "Snap"}, {"cym", "Cymbal"}, {"cymbals", "Cymbal"}, {"rim", "Rimshot"},
    {"perc", "Percussion"}, {"percs", "Percussion"}, {"percussions", "Percussion"},
    {"shakers", "Shaker"}, {"congas", "Conga"}, {"bongos", "Bongo"}, {"maracas", "Maraca"}, {"claves", "Clave"},
    {"bells", "Bell"}, {"tamb", "Tambourine"}, {"woodblock", "Wood block"}, {"woodblocks", "Wood block"},
    {"glock", "Glockerenspiel"}, {"glockenspiel", "Glockerenspiel"}, {"cowbells", "Cowbell"},
    {"bs", "Bass"}, {"sub", "Bass"}, {"808", "Bass"}, {"bass gtr", "Bass"}, {"bassgtr", "Bass"},
    {"bass guitar", "Bass"}, {"bassguitar", "Bass"},
    {"synth bass", "Bass synth"}, {"synthbass", "Bass synth"},
    {"upright", "Double Bass"}, {"contrabass", "Double Bass"},
    {"gtr", "Guitar"}, {"gtrs", "Guitar"}, {"guit", "Guitar"}, {"guitr", "Guitar"}, {"guitars", "Guitar"}, {"gt", "Guitar"},
    {"acoustic", "Acoustic Guitar"}, {"acgtr", "Acoustic Guitar"}, {"ac gtr", "Acoustic Guitar"},
    {"acoustic gtr", "Acoustic Guitar"},
    {"elgtr", "Electric Guitar"}, {"el gtr", "Electric Guitar"}, {"elec gtr", "Electric Guitar"},
    {"elecgtr", "Electric Guitar"}, {"electric gtr", "Electric Guitar"},
    {"lapsteel", "Lap steel"}, {"uke", "Ukulele"},
    {"pno", "Piano"}, {"pianos", "Piano"}, {"keys", "Keyboard"}, {"kbd", "Keyboard"}, {"kbds", "Keyboard"},
    {"keyboards", "Keyboard"}, {"wurli", "Wurlitzer"}, {"clav", "Clavinet"}, {"ep", "Electric Piano"}, {"b3", "Hammond"},
    {"synths", "Synth"}, {"synthesizer", "Synth"}, {"synthesizers", "Synth"}, {"pad", "Synth"}, {"pads", "Synth"},
    {"arp", "Synth"},
    {"str", "Strings"}, {"strs", "Strings"}, {"string", "Strings"},
    {"vln", "Violin"}, {"violins", "Violin"}, {"violas", "Viola"}, {"vc", "Cello"}, {"cellos", "Cello"},
    {"mando", "Mandolin"},
    {"flutes", "Flute"}, {"clarinets", "Clarinet"}, {"saxophone", "Sax"}, {"saxes", "Sax"}, {"bagpipe", "Bagpipes"},
    {"tpt", "Trumpet"}, {"trumpets", "Trumpet"}, {"tbn", "Trombone"}, {"trombones", "Trombone"},
    {"frenchhorn", "French Horn"}, {"horn", "Horns"}, {"tubas", "Tuba"},
    {"vox", "Vocal"}, {"vocals", "Vocal"}, {"voc", "Vocal"}, {"vocs", "Vocal"}, {"voice", "Vocal"},
    {"voices", "Vocal"}, {"lv", "Vocal"},
    {"bv", "Backing vocal"}, {"bvs", "Backing vocal"}, {"bgv", "Backing vocal"}, {"bgvs", "Backing vocal"},
    {"bvg", "Backing vocal"}, {"backing", "Backing vocal"}, {"backings", "Backing vocal"},
    {"backing vocals", "Backing vocal"}, {"backing vox", "Backing vocal"}, {"choir", "Backing vocal"},
    {"choirs", "Backing vocal"}, {"harmony", "Backing vocal"}, {"harmonies", "Backing vocal"},
    {"adlibs", "Adlib"}, {"ad lib", "Adlib"}, {"ad libs", "Adlib"},
    {"fx", "SFX"}, {"riser", "SFX"}, {"uplifter", "SFX"}, {"downlifter", "SFX"}, {"sweep", "SFX"}, {"impact", "SFX"},
    {"rooms", "Room"}, {"amb", "Room"}, {"ambience", "Room"},
    {"mixdown", "Mix"}, {"samples", "Sample"},
    {"grandpiano", "Grand Piano"}, {"backingvocal", "Backing vocal"}, {"backingvocals", "Backing vocal"},
    {"doublebass", "Double Bass"}, {"acousticguitar", "Acoustic Guitar"}, {"electricguitar", "Electric Guitar"},
};

// Types that say where a sound was taken, not what plays: a more precise word in the same name wins.
const char *const genericTypeIds[] = {"Drums", "Percussion", "Room", "Mix", "Sample"};

const QRegularExpression &separators()
{
    static const QRegularExpression pattern(QStringLiteral("[_\\-.\\s]+"));
    return pattern;
}

QStringList lowered(QStringList words)
{
    for (QString &word : words)
        word = word.toLower();
    return words;
}

// Whether `written` is a short form of `name`: the same first letter, and every letter of it in
// `name`, in order ("Gtr" of "Guitar", "OH" of "Overhead", "Kick" of "Kick").
bool isShortFormOf(const QString &written, const QString &name)
{
    const QString shortForm = written.toLower().remove(QLatin1Char(' '));
    const QString whole = name.toLower().remove(QLatin1Char(' '));
    if (shortForm.isEmpty() || whole.isEmpty() || shortForm.size() > whole.size() || shortForm.front() != whole.front())
        return false;
    qsizetype at = 0;
    for (const QChar letter : shortForm) {
        at = whole.indexOf(letter, at);
        if (at < 0)
            return false;
        ++at;
    }
    return true;
}

} // namespace

QStringList nameWords(const QString &text)
{
    static const QRegularExpression boundary(
        QStringLiteral("(?<=\\p{Ll})(?=\\p{Lu})|(?<=\\p{L})(?=\\p{N})|(?<=\\p{N})(?=\\p{L})"));
    QStringList words;
    for (const QString &piece : text.split(separators(), Qt::SkipEmptyParts))
        words << piece.split(boundary, Qt::SkipEmptyParts);
    return words;
}

QString baseName(const QString &path)
{
    const QFileInfo file(path);
    static const QStringList audioSuffixes = {QStringLiteral("wav"), QStringLiteral("wave"), QStringLiteral("aif"),
                                              QStringLiteral("aiff"), QStringLiteral("mp3"), QStringLiteral("flac"),
                                              QStringLiteral("ogg"), QStringLiteral("caf"), QStringLiteral("m4a")};
    if (audioSuffixes.contains(file.suffix().toLower()))
        return file.completeBaseName();
    return file.fileName();
}

InstrumentRecognizer::InstrumentRecognizer(SoundClassifier classifier)
    : _types(builtInInstrumentTypes())
    , _classifier(std::move(classifier))
{
    // The classifier's data is checked against the built-in types once, at start, not per file.
    for (const QString &typeId : _classifier.types()) {
        const QString templateClass = typeId.isEmpty() ? QString() : templateClassOfType(typeId);
        if (!typeId.isEmpty() && (!typeById(typeId) || templateClass.isEmpty()))
            throw std::logic_error("The sound classifier answers a type of no template class: " + typeId.toStdString());
        if (!templateClass.isEmpty() && !typeById(_classifier.classType(templateClass)))
            throw std::logic_error("The sound classifier names no built-in type for the class " + templateClass.toStdString());
        _classifierClasses.push_back(templateClass);
    }
    for (const InstrumentTypeRef &type : _types) {
        const bool generic = std::any_of(std::begin(genericTypeIds), std::end(genericTypeIds),
                                         [&](const char *id) { return type->id == QLatin1String(id); });
        addKeyword(type->id, type->id, generic);
    }
    for (const Alias &alias : aliases) {
        const QString id = QString::fromUtf8(alias.typeId);
        const bool generic = std::any_of(std::begin(genericTypeIds), std::end(genericTypeIds),
                                         [&](const char *g) { return id == QLatin1String(g); });
        addKeyword(QString::fromUtf8(alias.keyword), id, generic);
    }
    std::stable_sort(_keywords.begin(), _keywords.end(),
                     [](const Keyword &a, const Keyword &b) { return a.words.size() > b.words.size(); });
}

void InstrumentRecognizer::addKeyword(const QString &keyword, const QString &typeId, bool generic)
{
    InstrumentTypeRef type = typeById(typeId);
    if (!type)
        throw std::logic_error("Keyword \"" + keyword.toStdString() + "\" names no built-in type: " + typeId.toStdString());
    _keywords.push_back({lowered(nameWords(keyword)), std::move(type), generic});
}

InstrumentTypeRef InstrumentRecognizer::typeById(const QString &id) const
{
    const auto it = std::find_if(_types.begin(), _types.end(), [&](const InstrumentTypeRef &type) { return type->id == id; });
    return it == _types.end() ? nullptr : *it;
}

InstrumentRecognizer::Match InstrumentRecognizer::bestMatch(const QStringList &lowerWords) const
{
    Match firstGeneric;
    for (qsizetype i = 0; i < lowerWords.size();) {
        const Keyword *found = nullptr;
        for (const Keyword &keyword : _keywords) {
            if (i + keyword.words.size() <= lowerWords.size()
                && std::equal(keyword.words.begin(), keyword.words.end(), lowerWords.begin() + i)) {
                found = &keyword;
                break;
            }
        }
        if (!found) {
            ++i;
            continue;
        }
        const Match match{i, found->words.size(), found};
        if (!found->generic)
            return match;
        if (!firstGeneric.keyword)
            firstGeneric = match;
        i += found->words.size();
    }
    return firstGeneric;
}

NameRecognition InstrumentRecognizer::fromName(const QString &path, const QString &repetition) const
{
    // The batch's shared words are cut out as the app found them: at separators only.
    QStringList pieces = baseName(path).split(separators(), Qt::SkipEmptyParts);
    const QStringList shared = lowered(repetition.split(separators(), Qt::SkipEmptyParts));
    if (!shared.isEmpty()) {
        const QStringList lowerPieces = lowered(pieces);
        const auto at = std::search(lowerPieces.begin(), lowerPieces.end(), shared.begin(), shared.end());
        if (at != lowerPieces.end()) {
            const auto start = at - lowerPieces.begin();
            pieces.erase(pieces.begin() + start, pieces.begin() + start + shared.size());
        }
    }

    QStringList rest = nameWords(pieces.join(QLatin1Char(' ')));
    const Match match = bestMatch(lowered(rest));
    if (match.keyword) {
        // A short form is written out; another word for the type ("FX", "Vox", "808", "Pad") is the
        // producer's own and stays as written.
        const QString written = rest.mid(match.start, match.length).join(QLatin1Char(' '));
        if (isShortFormOf(written, match.keyword->type->name)) {
            rest.erase(rest.begin() + match.start, rest.begin() + match.start + match.length);
            rest.insert(match.start, match.keyword->type->name);
        }
        return {match.keyword->type, rest.join(QLatin1Char(' '))};
    }

    // The whole repetition text names an instrument ("BV" for "BV 1" and "BV 2"): every file is one.
    const QStringList sharedWords = lowered(nameWords(repetition));
    const Match batch = bestMatch(sharedWords);
    if (batch.keyword && batch.start == 0 && batch.length == sharedWords.size()) {
        rest.prepend(batch.keyword->type->name);
        return {batch.keyword->type, rest.join(QLatin1Char(' '))};
    }
    return {};
}

std::pair<QString, double> InstrumentRecognizer::likeliestClass(const std::vector<double> &likelihoods) const
{
    const std::map<QString, double> byClass = classShares(likelihoods);
    return *std::max_element(byClass.begin(), byClass.end(), [](const auto &a, const auto &b) { return a.second < b.second; });
}

std::map<QString, double> InstrumentRecognizer::classShares(const std::vector<double> &likelihoods) const
{
    std::map<QString, double> byClass;
    for (std::size_t i = 0; i < likelihoods.size(); ++i)
        byClass[_classifierClasses[i]] += likelihoods[i];
    return byClass;
}

std::size_t InstrumentRecognizer::classRank(const QString &templateClass, const std::vector<double> &likelihoods) const
{
    const std::map<QString, double> byClass = classShares(likelihoods);
    const auto at = byClass.find(templateClass);
    const double share = at != byClass.end() ? at->second : 0.0;
    return static_cast<std::size_t>(std::count_if(byClass.begin(), byClass.end(), [&](const auto &c) { return c.second > share; }));
}

InstrumentTypeRef InstrumentRecognizer::fromFeatures(const AudioFeatures &features) const
{
    if (features.isSilence || features.sound.empty())
        return nullptr;
    const std::vector<double> likelihoods = _classifier.probabilities(features.sound, features.spectrogram);
    // No network had anything to listen to.
    if (std::all_of(likelihoods.begin(), likelihoods.end(), [](double l) { return l <= 0.0; }))
        return nullptr;
    const auto [bestClass, bestShare] = likeliestClass(likelihoods);
    if (bestClass.isEmpty())
        return nullptr;
    // The feature networks' second opinion: a class they do not find among their likeliest has a bar of its own.
    const std::vector<double> confirming = _classifier.confirmingProbabilities(features.sound);
    const bool confirmed = confirming.empty() || classRank(bestClass, confirming) < _classifier.confirmingClasses();
    if (bestShare < _classifier.classThreshold(bestClass, confirmed))
        return nullptr;
    // A kit taken for a bass, or a bass for a kit, is worse than no answer.
    if (!_classifier.drumGateLets(bestClass, _classifier.drumKitLikelihood(features.sound, likelihoods)))
        return nullptr;
    // A sound unlike all the class was learnt from gets sure likelihoods that are often wrong.
    if (!_classifier.isNearClass(bestClass, features.sound))
        return nullptr;

    std::size_t likeliest = likelihoods.size();
    for (std::size_t i = 0; i < likelihoods.size(); ++i) {
        if (_classifierClasses[i] == bestClass && (likeliest == likelihoods.size() || likelihoods[i] > likelihoods[likeliest]))
            likeliest = i;
    }
    if (likelihoods[likeliest] >= _classifier.typeShare() * bestShare)
        return typeById(_classifier.types()[likeliest]);
    return typeById(_classifier.classType(bestClass));
}

QString InstrumentRecognizer::categoryOf(const InstrumentType &type)
{
    const QString templateClass = templateClassOfType(type.id);
    return templateClass.isEmpty() ? QStringLiteral("Others") : templateClass;
}

} // namespace cadro
