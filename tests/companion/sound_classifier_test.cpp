#include "sound_classifier.h"

#include "sound_features.h"
#include "core/json.h"

#include <QFile>

#include <gtest/gtest.h>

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
        {"a weight row too short", [](Json &p) { p["layers"][0]["weights"][0].erase(0); }},
        {"a type missing", [](Json &p) { p["types"].erase(0); }},
    };
    ASSERT_NO_THROW(SoundClassifier{shippedParameters()});
    for (const auto &c : cases) {
        Json parameters = shippedParameters();
        c.spoil(parameters);
        EXPECT_THROW(SoundClassifier{parameters}, std::runtime_error) << c.what;
    }
}

} // namespace
