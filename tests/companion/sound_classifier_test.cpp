#include "sound_classifier.h"

#include "sound_features.h"
#include "core/json.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

using namespace cadro;

namespace {

Json shippedParameters()
{
    QFile file(QStringLiteral(":/recognition/sound_classifier.json"));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("the shipped parameters are missing");
    return parseJson(file.readAll());
}

TEST(SoundClassifierTest, ShippedParameters_GiveOneLikelihoodPerTypeAddingUpToOne)
{
    const SoundClassifier classifier = SoundClassifier::shipped();
    const std::vector<double> likelihoods = classifier.probabilities(std::vector<double>(SoundFeatureExtractor::names().size(), 0.0));
    ASSERT_EQ(likelihoods.size(), classifier.types().size());
    EXPECT_NEAR(std::accumulate(likelihoods.begin(), likelihoods.end(), 0.0), 1.0, 1e-9);
    EXPECT_THROW(classifier.probabilities({1.0, 2.0}), std::invalid_argument);
}

TEST(SoundClassifierTest, Parameters_ThatDoNotFitTheFeatures_AreRefused)
{
    const struct
    {
        const char *what;
        void (*spoil)(Json &);
    } cases[] = {
        // Fitted before a feature was added: the values would be read in the wrong places.
        {"a feature fewer", [](Json &p) { p["features"].erase(p["features"].size() - 1); }},
        {"features renamed", [](Json &p) { p["features"][0] = "loudness"; }},
        {"a mean missing", [](Json &p) { p["mean"].erase(0); }},
        {"a weight row too short", [](Json &p) { p["networks"][0]["layers"][0]["weights"][0].erase(0); }},
        {"a type missing", [](Json &p) { p["types"].erase(0); }},
        {"no network", [](Json &p) { p["networks"] = Json::array(); }},
        {"the drum gate missing", [](Json &p) { p.erase("drumGate"); }},
        {"a drum gate of one output", [](Json &p) {
             Json &layers = p["drumGate"]["layers"];
             layers.back()["weights"].erase(0);
             layers.back()["bias"].erase(0);
         }},
        {"no class Gaussian", [](Json &p) { p.erase("classGaussians"); }},
        {"a Gaussian's mean a value short", [](Json &p) { p["classGaussians"]["Bass"]["mean"].erase(0); }},
        {"a Gaussian's row too long", [](Json &p) { p["classGaussians"]["Bass"]["whitening"][0].push_back(0.0); }},
    };
    ASSERT_NO_THROW(SoundClassifier{shippedParameters()});
    for (const auto &c : cases) {
        Json parameters = shippedParameters();
        c.spoil(parameters);
        EXPECT_THROW(SoundClassifier{parameters}, std::runtime_error) << c.what;
    }
}

TEST(SoundClassifierTest, SeveralNetworks_AverageTheirLikelihoods)
{
    Json first = shippedParameters();
    first["networks"].erase(first["networks"].begin() + 1, first["networks"].end());
    // A second network that leans towards the first type.
    Json second = first;
    second["networks"][0]["layers"].back()["bias"][0] = second["networks"][0]["layers"].back()["bias"][0].get<double>() + 2.0;
    Json both = first;
    both["networks"].push_back(second["networks"][0]);
    std::vector<double> features(SoundFeatureExtractor::names().size());
    for (std::size_t i = 0; i < features.size(); ++i)
        features[i] = std::sin(static_cast<double>(i)); // any sound, as long as it is the same one
    const auto a = SoundClassifier(first).probabilities(features);
    const auto b = SoundClassifier(second).probabilities(features);
    const auto average = SoundClassifier(both).probabilities(features);
    ASSERT_EQ(average.size(), a.size());
    for (std::size_t i = 0; i < a.size(); ++i)
        EXPECT_NEAR(average[i], (a[i] + b[i]) / 2, 1e-12) << i;
}

TEST(SoundClassifierTest, DrumGate_LetsDrumsOnlyWhenSureOfAKit_AndMelodicClassesOnlyWhenSureOfNone)
{
    Json parameters = shippedParameters();
    parameters["drumGate"]["melodicBelow"] = 0.1;
    parameters["drumGate"]["drumsFrom"] = 0.9;
    const SoundClassifier classifier(parameters);
    const struct
    {
        const char *templateClass;
        double kitLikelihood;
        bool lets;
    } cases[] = {
        {"Drums", 0.95, true}, {"Drums", 0.9, true}, {"Drums", 0.5, false}, {"Drums", 0.05, false},
        {"Bass", 0.05, true}, {"Bass", 0.1, true}, {"Bass", 0.5, false}, {"Bass", 0.95, false},
        {"Keyboards", 0.3, false}, {"Synth", 0.0, true},
        // Hand percussion and tuned percussion lie between a kit and an instrument: not gated.
        {"Percussion", 0.05, true}, {"Percussion", 0.5, true}, {"Percussion", 0.95, true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(classifier.drumGateLets(QString::fromUtf8(c.templateClass), c.kitLikelihood), c.lets)
            << c.templateClass << " at " << c.kitLikelihood;
}

TEST(SoundClassifierTest, ClassGaussian_LetsAClassOnlyForSoundsNearWhatItWasLearntFrom)
{
    Json parameters = shippedParameters();
    const std::size_t n = SoundFeatureExtractor::names().size();
    // Bass: centred on the standardised origin, each value its own unit but the second, which
    // also counts the first (a correlated pair); within a squared distance of 4.
    Json whitening = Json::array();
    for (std::size_t i = 0; i < n; ++i) {
        Json row = Json::array();
        for (std::size_t j = 0; j <= i; ++j)
            row.push_back(i == j || (i == 1 && j == 0) ? 1.0 : 0.0);
        whitening.push_back(row);
    }
    parameters["classGaussians"] = {{"Bass", {{"mean", std::vector<double>(n, 0.0)}, {"whitening", whitening}, {"bar", 4.0}}}};
    const SoundClassifier classifier(parameters);
    const std::vector<double> mean = parameters["mean"].get<std::vector<double>>();
    const std::vector<double> scale = parameters["scale"].get<std::vector<double>>();
    const struct
    {
        const char *templateClass;
        double first, second, last; ///< standardised values; the others are 0
        double distance;
        bool near;
    } cases[] = {
        {"Bass", 0, 0, 0, 0, true},
        {"Bass", 0, 0, 2, 4, true}, // on the bar
        {"Bass", 0, 0, -2.5, 6.25, false},
        {"Bass", 1, 0, 0, 2, true}, // 1 + (1 + 0)^2
        {"Bass", 1, 1, 0, 5, false}, // 1 + (1 + 1)^2
        {"Bass", 1, -1, 0, 1, true}, // 1 + (1 - 1)^2
        // A class without a Gaussian is not checked.
        {"Keyboards", 50, 50, 50, 0, true},
    };
    for (const auto &c : cases) {
        std::vector<double> features(mean);
        features[0] += c.first * scale[0];
        features[1] += c.second * scale[1];
        features[n - 1] += c.last * scale[n - 1];
        const QString templateClass = QString::fromUtf8(c.templateClass);
        EXPECT_NEAR(classifier.distanceToClass(templateClass, features), c.distance, 1e-9)
            << c.templateClass << " " << c.first << " " << c.second << " " << c.last;
        EXPECT_EQ(classifier.isNearClass(templateClass, features), c.near)
            << c.templateClass << " " << c.first << " " << c.second << " " << c.last;
    }
}

} // namespace
