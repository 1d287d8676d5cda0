#pragma once

#include "core/import/instrument_type.h"
#include "sound_classifier.h"

#include <QString>
#include <QStringList>

#include <map>
#include <vector>

namespace cadro {

struct AudioFeatures;

/** What a file's name tells: the built-in type it names (none when it names none) and the track name to propose. */
struct NameRecognition
{
    InstrumentTypeRef type;
    QString name;
};

/**
 * The words of a name: cut at runs of underscores, hyphens, dots and white space, then
 * between a small and a capital letter and between letters and digits ("KickIn01" gives
 * "Kick", "In", "01"). Letters keep their case.
 */
QStringList nameWords(const QString &text);

/** A file's name without its folder and without an audio extension of any case. */
QString baseName(const QString &path);

/**
 * Recognises the built-in instrument type of an audio file: from the words of its name,
 * else from the words a whole batch shares, else from how it sounds.
 */
class InstrumentRecognizer
{
public:
    /** Throws std::logic_error when the classifier answers types that are not built in. */
    explicit InstrumentRecognizer(SoundClassifier classifier = SoundClassifier::shipped());

    /**
     * From the file's name and the batch's repetition text. The repetition words are taken
     * out of the name first (a song title tells nothing about one file); when the rest names
     * no type and the repetition text itself names one ("BV"), that type is the answer.
     * The name proposed is the rest of the file's words, with the matched ones written out as
     * the type's name when they are a short form of it ("Song A_Gtr L" with "song a" gives
     * "Guitar L") and kept as written when they are another word for it ("Noise FX" stays).
     */
    NameRecognition fromName(const QString &path, const QString &repetition) const;

    /**
     * From the sound, for a name that says nothing. The classifier's likelihoods are added up
     * by template class; the likeliest class answers when it is sure enough for that class, with
     * its likeliest type when that type holds most of the class's share and with the class's own type
     * ("Keyboard", "Woodwind") when it does not. Drums and the melodic classes are answered only
     * when the classifier's drum gate agrees, and a class only for a sound near what it was learnt
     * from. A class the classifier's confirming networks do not find likeliest too must clear a
     * bar of its own. Silence, noise, clicks, test tones and anything the classifier is unsure of are
     * not recognised (null).
     */
    InstrumentTypeRef fromFeatures(const AudioFeatures &features) const;

    /** The class a type belongs to among the template classes, "Others" when none holds it. */
    static QString categoryOf(const InstrumentType &type);

    /** The built-in type with that id; null when there is none. */
    InstrumentTypeRef typeById(const QString &id) const;

private:
    struct Keyword
    {
        QStringList words; ///< lower case
        InstrumentTypeRef type;
        /** Says only where a sound comes from (a room, a whole kit): any more precise word wins. */
        bool generic = false;
    };
    struct Match
    {
        qsizetype start = 0;
        qsizetype length = 0;
        const Keyword *keyword = nullptr;
    };

    void addKeyword(const QString &keyword, const QString &typeId, bool generic);
    /** The keyword that best names the words; its span in `words`. Null keyword when none. */
    Match bestMatch(const QStringList &lowerWords) const;
    /** What these likelihoods (one per classifier type) add up to per template class. */
    std::map<QString, double> classShares(const std::vector<double> &likelihoods) const;
    /** The template class these likelihoods add up to the most, with its share. */
    std::pair<QString, double> likeliestClass(const std::vector<double> &likelihoods) const;
    /** How many classes these likelihoods add up to more than the class's own share. */
    std::size_t classRank(const QString &templateClass, const std::vector<double> &likelihoods) const;

    InstrumentTypeList _types;
    SoundClassifier _classifier;
    /** The template class of each of the classifier's types; "" for what is no instrument. */
    std::vector<QString> _classifierClasses;
    /** Longer keywords first, so "backing vocals" wins over "vocals" at the same word. */
    std::vector<Keyword> _keywords;
};

} // namespace cadro
