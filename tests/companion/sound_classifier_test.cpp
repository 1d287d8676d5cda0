#include "sound_classifier.h"

#include "audio_analysis.h"
#include "instrument_recognition.h"
#include "sound_features.h"
#include "core/json.h"

#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>

using namespace cadro;

namespace {

Json readJson(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("missing: " + path.toStdString());
    return parseJson(file.readAll());
}

/** Parameters with feature networks, a network drum gate and class Gaussians, as the classifier shipped before it listened to spectrograms. */
Json featureParameters()
{
    return readJson(QStringLiteral(CADRO_COMPANION_FIXTURES "/sound_classifier/feature_networks.json"));
}

/** A tiny spectrogram network, spectrograms and what torch answers for them (see make_fixture.py there). */
const Json &torchFixture()
{
    static const Json fixture = readJson(QStringLiteral(CADRO_COMPANION_FIXTURES "/spectrogram_network/spectrogram_network.json"));
    return fixture;
}

/** The feature parameters with the fixture's spectrogram network and types instead of the feature networks. */
Json spectrogramParameters()
{
    Json parameters = featureParameters();
    parameters.erase("networks");
    parameters["types"] = torchFixture()["types"];
    parameters["spectrogramNetworks"] = Json::array({torchFixture()["network"]});
    return parameters;
}

std::vector<double> someFeatures()
{
    std::vector<double> features(SoundFeatureExtractor::names().size());
    for (std::size_t i = 0; i < features.size(); ++i)
        features[i] = std::sin(static_cast<double>(i)); // any sound, as long as it is the same one
    return features;
}

TEST(SoundClassifierTest, ShippedParameters_GiveOneLikelihoodPerTypeAddingUpToOne)
{
    const SoundClassifier classifier = SoundClassifier::shipped();
    // Ten seconds of frames whose bands fall from low to high, a little different each frame.
    std::vector<float> spectrogram;
    for (int frame = 0; frame < 215; ++frame) {
        for (int band = 0; band < SoundFeatureExtractor::bandCount(); ++band)
            spectrogram.push_back(float(-20.0 - 1.5 * band + 6.0 * std::sin(0.3 * frame + band)));
    }
    const std::vector<double> likelihoods
        = classifier.probabilities(std::vector<double>(SoundFeatureExtractor::names().size(), 0.0), spectrogram);
    ASSERT_EQ(likelihoods.size(), classifier.types().size());
    EXPECT_NEAR(std::accumulate(likelihoods.begin(), likelihoods.end(), 0.0), 1.0, 1e-9);
    EXPECT_THROW(classifier.probabilities({1.0, 2.0}, spectrogram), std::invalid_argument);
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
        {"a Gaussian's mean a value short", [](Json &p) { p["classGaussians"]["Bass"]["mean"].erase(0); }},
        {"a Gaussian's row too long", [](Json &p) { p["classGaussians"]["Bass"]["whitening"][0].push_back(0.0); }},
        {"no class confirms", [](Json &p) { p["confirmingClasses"] = 0; }},
        {"a class and a half confirm", [](Json &p) { p["confirmingClasses"] = 1.5; }},
        {"a confirming network a type short", [](Json &p) {
             Json network = p["networks"][0];
             network["layers"].back()["weights"].erase(0);
             network["layers"].back()["bias"].erase(0);
             p["confirmingNetworks"] = Json::array({network});
         }},
    };
    ASSERT_NO_THROW(SoundClassifier{featureParameters()});
    for (const auto &c : cases) {
        Json parameters = featureParameters();
        c.spoil(parameters);
        EXPECT_THROW(SoundClassifier{parameters}, std::runtime_error) << c.what;
    }
}

TEST(SoundClassifierTest, SeveralNetworks_AverageTheirLikelihoods)
{
    Json first = featureParameters();
    first["networks"].erase(first["networks"].begin() + 1, first["networks"].end());
    // A second network that leans towards the first type.
    Json second = first;
    second["networks"][0]["layers"].back()["bias"][0] = second["networks"][0]["layers"].back()["bias"][0].get<double>() + 2.0;
    Json both = first;
    both["networks"].push_back(second["networks"][0]);
    const std::vector<double> features = someFeatures();
    const auto a = SoundClassifier(first).probabilities(features);
    const auto b = SoundClassifier(second).probabilities(features);
    const auto average = SoundClassifier(both).probabilities(features);
    ASSERT_EQ(average.size(), a.size());
    for (std::size_t i = 0; i < a.size(); ++i)
        EXPECT_NEAR(average[i], (a[i] + b[i]) / 2, 1e-12) << i;
}

TEST(SoundClassifierTest, DrumGate_LetsDrumsOnlyWhenSureOfAKit_AndMelodicClassesOnlyWhenSureOfNone)
{
    Json parameters = featureParameters();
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
    Json parameters = featureParameters();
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

TEST(SoundClassifierTest, WithoutClassGaussians_EveryClassIsNear)
{
    Json parameters = featureParameters();
    parameters.erase("classGaussians");
    const SoundClassifier classifier(parameters);
    std::vector<double> far = someFeatures();
    for (double &value : far)
        value *= 1e6;
    for (const char *templateClass : {"Bass", "Drums", "Keyboards"})
        EXPECT_TRUE(classifier.isNearClass(QString::fromUtf8(templateClass), far)) << templateClass;
}

TEST(SoundClassifierTest, SpectrogramNetwork_AnswersAsTheTorchModelDoes)
{
    const SoundClassifier classifier(spectrogramParameters());
    const std::vector<double> features = someFeatures();
    ASSERT_FALSE(torchFixture()["cases"].empty());
    for (const Json &c : torchFixture()["cases"]) {
        const std::string what = c["what"].get<std::string>();
        const std::vector<float> spectrogram = c["spectrogram"].get<std::vector<float>>();
        const std::vector<double> expected = c["probabilities"].get<std::vector<double>>();
        const std::vector<double> answered = classifier.probabilities(features, spectrogram);
        ASSERT_EQ(answered.size(), expected.size()) << what;
        for (std::size_t i = 0; i < expected.size(); ++i)
            EXPECT_NEAR(answered[i], expected[i], 1e-5) << what << ", type " << i;
    }
}

TEST(SoundClassifierTest, SpectrogramNetwork_WithNothingToListenTo_AnswersNothing)
{
    const SoundClassifier classifier(spectrogramParameters());
    EXPECT_EQ(classifier.probabilities(someFeatures(), {}), std::vector<double>(classifier.types().size(), 0.0));
    // Frames are whole or the bands would be read in the wrong places.
    EXPECT_THROW(classifier.probabilities(someFeatures(), std::vector<float>(SoundFeatureExtractor::bandCount() + 1, -20.0f)),
                 std::invalid_argument);
}

TEST(SoundClassifierTest, FeatureAndSpectrogramNetworks_AverageTheirLikelihoods_UnlessThereIsNoSpectrogram)
{
    // The fixture's network, answering the shipped types.
    Json network = torchFixture()["network"];
    Json &last = network["layers"].back();
    const std::size_t types = featureParameters()["types"].size();
    const std::size_t hidden = last["weights"][0].size();
    last["weights"] = Json::array();
    last["bias"] = Json::array();
    for (std::size_t o = 0; o < types; ++o) {
        Json row = Json::array();
        for (std::size_t i = 0; i < hidden; ++i)
            row.push_back(std::cos(static_cast<double>(o * hidden + i)));
        last["weights"].push_back(row);
        last["bias"].push_back(0.1 * static_cast<double>(o % 3));
    }
    const Json features = featureParameters();
    Json spectrogramOnly = features;
    spectrogramOnly.erase("networks");
    spectrogramOnly["spectrogramNetworks"] = Json::array({network});
    Json both = features;
    both["spectrogramNetworks"] = Json::array({network});

    const std::vector<double> sound = someFeatures();
    const std::vector<float> spectrogram = torchFixture()["cases"][2]["spectrogram"].get<std::vector<float>>();
    const auto a = SoundClassifier(features).probabilities(sound);
    const auto b = SoundClassifier(spectrogramOnly).probabilities(sound, spectrogram);
    const SoundClassifier classifier(both);
    const auto average = classifier.probabilities(sound, spectrogram);
    const auto silent = classifier.probabilities(sound, {});
    ASSERT_EQ(average.size(), types);
    for (std::size_t i = 0; i < types; ++i) {
        EXPECT_NEAR(average[i], (a[i] + b[i]) / 2, 1e-12) << i;
        EXPECT_NEAR(silent[i], a[i], 1e-12) << i;
    }
}

TEST(SoundClassifierTest, SpectrogramNetworks_ThatDoNotFit_AreRefused)
{
    const struct
    {
        const char *what;
        void (*spoil)(Json &network);
    } cases[] = {
        {"made for other bands", [](Json &n) { n["bands"] = 40; }},
        {"a convolution taking other channels than the one before gives",
         [](Json &n) { n["convolutions"][1]["in"] = n["convolutions"][1]["in"].get<int>() + 1; }},
        {"a first convolution of two input channels", [](Json &n) { n["convolutions"][0]["in"] = 2; }},
        {"a convolution a weight short", [](Json &n) { n["convolutions"][2]["weights"].erase(0); }},
        {"a convolution a bias too many", [](Json &n) { n["convolutions"][3]["bias"].push_back(0.0); }},
        {"no convolution", [](Json &n) { n["convolutions"] = Json::array(); }},
        // One pooling fewer: twice the bands reach the first layer.
        {"a convolution fewer than the layers take", [](Json &n) { n["convolutions"].erase(3); }},
        {"a first layer a column short", [](Json &n) {
             for (Json &row : n["layers"][0]["weights"])
                 row.erase(0);
         }},
        {"a last layer of another number of types", [](Json &n) {
             n["layers"].back()["weights"].erase(0);
             n["layers"].back()["bias"].erase(0);
         }},
        {"no window", [](Json &n) { n.erase("window"); }},
        {"no windows allowed", [](Json &n) { n["maxWindows"] = 0; }},
        {"no floor", [](Json &n) { n.erase("floorDb"); }},
        {"a floor at the loudest value", [](Json &n) { n["floorDb"] = 0; }},
    };
    ASSERT_NO_THROW(SoundClassifier{spectrogramParameters()});
    for (const auto &c : cases) {
        Json parameters = spectrogramParameters();
        c.spoil(parameters["spectrogramNetworks"][0]);
        EXPECT_THROW(SoundClassifier{parameters}, std::runtime_error) << c.what;
    }
}

/** A drum gate adding up these types' likelihoods, melodic below 0.1 and drums from 0.9. */
void gateFromTypes(Json &parameters, const Json &types)
{
    parameters["drumGate"] = {{"fromTypes", types},
                              {"melodicClasses", parameters["drumGate"]["melodicClasses"]},
                              {"melodicBelow", 0.1},
                              {"drumsFrom", 0.9}};
}

TEST(SoundClassifierTest, DrumGateOfTypes_AddsUpTheirLikelihoods_AndKeepsItsBars)
{
    Json parameters = featureParameters();
    const Json kit = Json::array({"Drums", "HiHat", "Kick", "Snare", "Tom"});
    gateFromTypes(parameters, kit);
    const SoundClassifier classifier(parameters);
    const std::vector<double> features = someFeatures();
    const std::vector<double> likelihoods = classifier.probabilities(features);
    double sum = 0.0;
    for (std::size_t i = 0; i < likelihoods.size(); ++i) {
        const Json type = classifier.types()[i].toStdString();
        if (std::find(kit.begin(), kit.end(), type) != kit.end())
            sum += likelihoods[i];
    }
    EXPECT_NEAR(classifier.drumKitLikelihood(features, likelihoods), sum, 1e-12);
    // From given likelihoods, whatever the features: one kit type sure, then none.
    std::vector<double> kick(likelihoods.size(), 0.0);
    std::vector<double> piano(likelihoods.size(), 0.0);
    for (std::size_t i = 0; i < likelihoods.size(); ++i) {
        kick[i] = classifier.types()[i] == QLatin1String("Kick") ? 0.95 : 0.05 / double(likelihoods.size() - 1);
        piano[i] = classifier.types()[i] == QLatin1String("Piano") ? 1.0 : 0.0;
    }
    const double kitLikelihood = classifier.drumKitLikelihood(features, kick);
    EXPECT_NEAR(kitLikelihood, 0.95 + 4 * 0.05 / double(likelihoods.size() - 1), 1e-12);
    EXPECT_TRUE(classifier.drumGateLets(QStringLiteral("Drums"), kitLikelihood));
    EXPECT_FALSE(classifier.drumGateLets(QStringLiteral("Bass"), kitLikelihood));
    EXPECT_EQ(classifier.drumKitLikelihood(features, piano), 0.0);
    EXPECT_FALSE(classifier.drumGateLets(QStringLiteral("Drums"), 0.0));
    EXPECT_TRUE(classifier.drumGateLets(QStringLiteral("Bass"), 0.0));

    const struct
    {
        const char *what;
        Json fromTypes;
    } refused[] = {
        {"a type the networks do not answer", Json::array({"Drums", "Cowbell"})},
        {"not an instrument", Json::array({""})},
        {"no type", Json::array()},
    };
    for (const auto &c : refused) {
        Json spoilt = parameters;
        spoilt["drumGate"]["fromTypes"] = c.fromTypes;
        EXPECT_THROW(SoundClassifier{spoilt}, std::runtime_error) << c.what;
    }
}

TEST(SoundClassifierTest, DrumGateOfTypes_AddsUpEveryOutputOfAType)
{
    // A second "Kick" output, as a network learning FM drums apart from sampled ones has.
    Json parameters = featureParameters();
    const Json &types = parameters["types"];
    const auto kickAt = static_cast<std::size_t>(std::find(types.begin(), types.end(), "Kick") - types.begin());
    Json &last = parameters["networks"][0]["layers"].back();
    last["weights"].push_back(last["weights"][kickAt]);
    last["bias"].push_back(last["bias"][kickAt]);
    parameters["types"].push_back("Kick");
    gateFromTypes(parameters, Json::array({"Kick"}));
    const SoundClassifier classifier(parameters);
    const std::vector<double> features = someFeatures();
    const std::vector<double> likelihoods = classifier.probabilities(features);
    ASSERT_EQ(likelihoods.size(), parameters["types"].size());
    EXPECT_NEAR(likelihoods.back(), likelihoods[kickAt], 1e-12);
    EXPECT_NEAR(classifier.drumKitLikelihood(features, likelihoods), 2 * likelihoods.back(), 1e-12);
}

/** A one-layer network that answers these likelihoods of the types whatever the sound; the rest share what is left. */
Json networkAnswering(const std::vector<QString> &types, const std::map<QString, double> &likelihoods)
{
    double left = 1.0;
    for (const auto &[type, likelihood] : likelihoods)
        left -= likelihood;
    Json bias = Json::array();
    for (const QString &type : types) {
        const auto named = likelihoods.find(type);
        bias.push_back(std::log(named != likelihoods.end() ? named->second : left / double(types.size() - likelihoods.size())));
    }
    const Json zeros(std::vector<double>(SoundFeatureExtractor::names().size(), 0.0));
    return {{"layers", Json::array({{{"weights", Json(std::vector<Json>(types.size(), zeros))}, {"bias", bias}}})}};
}

TEST(SoundClassifierTest, ConfirmingNetworks_AreASecondOpinion_NotAveragedIn)
{
    Json parameters = featureParameters();
    const SoundClassifier alone(parameters);
    // A network of its own: the feature network leaning towards the first type.
    Json confirming = parameters["networks"][0];
    confirming["layers"].back()["bias"][0] = confirming["layers"].back()["bias"][0].get<double>() + 2.0;
    parameters["confirmingNetworks"] = Json::array({confirming});
    parameters["unconfirmedClassThresholds"] = {{"Brass", 0.85}};
    const SoundClassifier confirmed(parameters);
    Json second = featureParameters();
    second["networks"] = Json::array({confirming});

    const std::vector<double> features = someFeatures();
    EXPECT_EQ(confirmed.probabilities(features), alone.probabilities(features));
    EXPECT_EQ(confirmed.confirmingProbabilities(features), SoundClassifier(second).probabilities(features));
    EXPECT_TRUE(alone.confirmingProbabilities(features).empty());
    EXPECT_EQ(confirmed.classThreshold(QStringLiteral("Brass"), false), 0.85);
    EXPECT_EQ(confirmed.classThreshold(QStringLiteral("Brass")), parameters["classThresholds"]["Brass"].get<double>());
    // A class without a bar of its own when unconfirmed falls back to the general bar, above 1.
    EXPECT_GT(confirmed.classThreshold(QStringLiteral("Strings"), false), 1.0);
}

TEST(InstrumentRecognizerTest, AClassTheConfirmingNetworksDoNotRankHighEnough_MustClearItsUnconfirmedBar)
{
    const struct
    {
        const char *what;
        double trumpet; ///< the networks' likelihood of a trumpet
        std::map<QString, double> confirming; ///< what the confirming networks find; empty: there are none
        int confirmingClasses; ///< 0: the parameters do not say
        const char *answer; ///< null: not recognised
    } cases[] = {
        {"confirmed", 0.8, {{"Trumpet", 0.9}}, 0, "Trumpet"},
        {"confirmed through another type of the class", 0.8, {{"Tuba", 0.9}}, 0, "Trumpet"},
        {"confirmed, under the class's bar", 0.4, {{"Trumpet", 0.9}}, 0, nullptr},
        {"taken for strings, under the unconfirmed bar", 0.8, {{"Violin", 0.9}}, 0, nullptr},
        {"taken for strings, over the unconfirmed bar", 0.9, {{"Violin", 0.9}}, 0, "Trumpet"},
        {"no confirming networks", 0.8, {}, 0, "Trumpet"},
        {"brass second, one class confirms", 0.8, {{"Violin", 0.6}, {"Trumpet", 0.3}}, 1, nullptr},
        {"brass second, two classes confirm", 0.8, {{"Violin", 0.6}, {"Trumpet", 0.3}}, 2, "Trumpet"},
        {"brass third, two classes confirm", 0.8, {{"Violin", 0.5}, {"Piano", 0.3}, {"Trumpet", 0.15}}, 2, nullptr},
    };
    for (const auto &c : cases) {
        Json parameters = featureParameters();
        std::vector<QString> types;
        for (const Json &type : parameters["types"])
            types.push_back(QString::fromStdString(type.get<std::string>()));
        parameters["networks"] = Json::array({networkAnswering(types, {{QStringLiteral("Trumpet"), c.trumpet}})});
        if (!c.confirming.empty())
            parameters["confirmingNetworks"] = Json::array({networkAnswering(types, c.confirming)});
        if (c.confirmingClasses)
            parameters["confirmingClasses"] = c.confirmingClasses;
        parameters["classThresholds"]["Brass"] = 0.5;
        parameters["unconfirmedClassThresholds"] = {{"Brass", 0.85}};
        parameters["drumGate"]["melodicBelow"] = 1.0;
        parameters.erase("classGaussians");
        const InstrumentRecognizer recognizer{SoundClassifier(parameters)};

        AudioFeatures features;
        features.isSilence = false;
        features.sound = someFeatures();
        const InstrumentTypeRef answer = recognizer.fromFeatures(features);
        if (c.answer) {
            ASSERT_TRUE(answer) << c.what;
            EXPECT_EQ(answer->id, QString::fromUtf8(c.answer)) << c.what;
        } else {
            EXPECT_FALSE(answer) << c.what << ": " << (answer ? answer->id.toStdString() : "");
        }
    }
}

} // namespace
