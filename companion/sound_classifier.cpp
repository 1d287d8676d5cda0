/*
 * Loads the classifier's parameters from JSON and answers, for one sound, type likelihoods, a
 * drum-kit likelihood, class distances and per-class bars. The constructor checks every size
 * against the extractor's feature list and the type list, so the evaluating methods need only
 * check the length of their input. `probabilities` standardises the features, runs each feature
 * network and each spectrogram network, and averages their softmax outputs. Its result then feeds
 * `drumKitLikelihood` when the gate adds up type likelihoods. The threshold and type lookups scan
 * small lists of pairs and take the first match.
 */
#include "sound_classifier.h"

#include "sound_features.h"
#include "core/json.h"

#include <QFile>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace cadro {

// Builds the one error type that the constructor throws for bad parameters, with a prefix so the
// message says where the fault lies.
static std::runtime_error malformed(const std::string &why)
{
    return std::runtime_error("Sound classifier parameters: " + why);
}

/** The likelihoods averaged element by element; zeros of `size` when there are none. */
static std::vector<double> averageOf(const std::vector<std::vector<double>> &likelihoods, std::size_t size)
{
    // Each term is divided by the count as it is added. For example, {0.2, 0.8} and {0.6, 0.4}
    // average to {0.4, 0.6}. With no likelihoods the outer loop never runs and `size` zeros come
    // back, which is how `probabilities` answers all zeros when no network takes part.
    std::vector<double> average(size, 0.0);
    for (const std::vector<double> &one : likelihoods) {
        for (std::size_t i = 0; i < size; ++i)
            average[i] += one[i] / static_cast<double>(likelihoods.size());
    }
    return average;
}

SoundClassifier::SoundClassifier(const Json &parameters)
{
    requireObject(parameters, "sound classifier parameters");
    // The names must equal the extractor's list element by element and in the same order, because
    // the means, scales, first-layer weight columns and Gaussians are all indexed by position.
    const auto names = readList(parameters, "features", [](const Json &name) { return name.get<std::string>(); });
    // Parameters fitted on other features would answer nonsense without failing.
    if (names != SoundFeatureExtractor::names())
        throw malformed("they were fitted on other features than the companion computes");
    _mean = readDoubleList(parameters, "mean");
    _scale = readDoubleList(parameters, "scale");
    if (_mean.size() != names.size() || _scale.size() != names.size())
        throw malformed("\"mean\" and \"scale\" need one value per feature");

    // The types are read before any network, because every network's last layer is checked to have
    // one output per type.
    for (const std::string &type : readList(parameters, "types", [](const Json &t) { return t.get<std::string>(); }))
        _types.push_back(QString::fromStdString(type));
    _networks = readList(parameters, "networks",
                         [&](const Json &network) { return readNetwork(network, names.size(), _types.size()); });
    // Each spectrogram network's dense layers take the convolutions' embedding size as their input
    // count, not the feature count. The convolutions are therefore built first, from the same JSON
    // object.
    for (const Json &network : readList(parameters, "spectrogramNetworks", [](const Json &n) { return n; })) {
        SpectrogramConvolutions convolutions(network, SoundFeatureExtractor::bandCount());
        Network layers = readNetwork(network, convolutions.embeddingSize(), _types.size());
        _spectrogramNetworks.push_back({std::move(convolutions), std::move(layers)});
    }
    _confirmingNetworks = readList(parameters, "confirmingNetworks",
                                   [&](const Json &network) { return readNetwork(network, names.size(), _types.size()); });
    // The negated comparison also refuses NaN. For example, 2.5 is refused because it is not
    // whole, while 3.0 becomes 3.
    const double confirmingClasses = readDouble(parameters, "confirmingClasses", 1.0);
    if (!(confirmingClasses >= 1.0) || confirmingClasses != std::floor(confirmingClasses))
        throw malformed("\"confirmingClasses\" must be a whole number from 1");
    _confirmingClasses = static_cast<std::size_t>(confirmingClasses);
    // Confirming networks alone do not count here, because `probabilities` runs only the feature
    // and spectrogram networks.
    if (_networks.empty() && _spectrogramNetworks.empty())
        throw malformed("there is no network");

    // With "fromTypes", the gate is the sum of those types' likelihoods. Without it, the gate is a
    // network with two outputs, and `drumKitLikelihood` reads its second output.
    const Json gate = readObject(parameters, "drumGate");
    if (gate.contains("fromTypes")) {
        // A type can be answered by more than one output (one learnt from sampled sounds, one from FM tones).
        for (const std::string &name : readList(gate, "fromTypes", [](const Json &t) { return t.get<std::string>(); })) {
            const QString type = QString::fromStdString(name);
            const std::size_t before = _drumGateTypes.size();
            // Every output whose type equals the name is collected, so a name held by outputs 3
            // and 7 adds both indices. A name held by no output, or the empty name, is refused.
            for (std::size_t i = 0; i < _types.size(); ++i) {
                if (_types[i] == type)
                    _drumGateTypes.push_back(i);
            }
            if (type.isEmpty() || _drumGateTypes.size() == before)
                throw malformed("the drum gate adds up \"" + name + "\", which is no type the networks answer");
        }
        if (_drumGateTypes.empty())
            throw malformed("the drum gate adds up no type");
    } else {
        _drumGate = readNetwork(gate, names.size(), 2);
    }
    for (const std::string &c : readList(gate, "melodicClasses", [](const Json &t) { return t.get<std::string>(); }))
        _melodicClasses.push_back(QString::fromStdString(c));
    // With these defaults, a melodic class passes only at a likelihood of 0 or less, and "Drums"
    // only at 1 or more.
    _melodicBelow = readDouble(gate, "melodicBelow", 0.0);
    _drumsFrom = readDouble(gate, "drumsFrom", 1.0);

    const Json gaussians = readObject(parameters, "classGaussians");
    for (const auto &[templateClass, gaussian] : gaussians.items()) {
        // The bar defaults to 0, so a Gaussian without one lets a class through only for features
        // that sit exactly at its mean.
        ClassGaussian read{QString::fromStdString(templateClass), readDoubleList(gaussian, "mean"), {},
                           readDouble(gaussian, "bar", 0.0)};
        read.whitening = readList(gaussian, "whitening", [](const Json &row) { return row.get<std::vector<double>>(); });
        // Row i must hold i + 1 values; three features, for example, give rows of 1, 2 and 3
        // values. `distanceToClass` reads only columns j <= i, so this check keeps its reads in
        // range.
        bool fits = read.mean.size() == names.size() && read.whitening.size() == names.size();
        for (std::size_t i = 0; fits && i < read.whitening.size(); ++i)
            fits = read.whitening[i].size() == i + 1;
        if (!fits)
            throw malformed("the Gaussian of \"" + templateClass + "\" does not fit the features");
        _classGaussians.push_back(std::move(read));
    }

    const Json classTypes = readObject(parameters, "classTypes");
    for (const auto &[templateClass, type] : classTypes.items())
        _classTypes.emplace_back(QString::fromStdString(templateClass), QString::fromStdString(type.get<std::string>()));
    _classThreshold = readDouble(parameters, "classThreshold", 1.0);
    // The same loop fills both threshold lists. A class missing from the list it is looked up in
    // falls back to `_classThreshold`.
    for (const auto &[key, read] : {std::pair{"classThresholds", &_classThresholds},
                                    std::pair{"unconfirmedClassThresholds", &_unconfirmedClassThresholds}}) {
        const Json thresholds = readObject(parameters, key);
        for (const auto &[templateClass, threshold] : thresholds.items())
            read->emplace_back(QString::fromStdString(templateClass), threshold.get<double>());
    }
    _typeShare = readDouble(parameters, "typeShare", 1.0);
}

SoundClassifier SoundClassifier::shipped()
{
    // The parameters come from the Qt resource system. A file that cannot be opened raises a
    // logic_error, which is distinct from the runtime_error that malformed contents raise in the
    // constructor.
    QFile file(QStringLiteral(":/recognition/sound_classifier.json"));
    if (!file.open(QIODevice::ReadOnly))
        throw std::logic_error("The sound classifier's parameters are not built into the companion");
    return SoundClassifier(parseJson(file.readAll()));
}

QString SoundClassifier::classType(const QString &templateClass) const
{
    for (const auto &[name, type] : _classTypes) {
        if (name == templateClass)
            return type;
    }
    return {};
}

double SoundClassifier::classThreshold(const QString &templateClass, bool confirmed) const
{
    // `confirmed` chooses which list is searched. The first entry with the class's name wins;
    // otherwise the general bar applies.
    for (const auto &[name, threshold] : confirmed ? _classThresholds : _unconfirmedClassThresholds) {
        if (name == templateClass)
            return threshold;
    }
    return _classThreshold;
}

SoundClassifier::Network SoundClassifier::readNetwork(const Json &network, std::size_t inputs, std::size_t outputs)
{
    Network read;
    // Layer sizes are chained: each layer needs one weight row per bias, and each row needs one
    // value per output of the layer before it, starting with `inputs`. For example, 43 features
    // feeding 16 biases need 16 rows of 43 values, and the next layer's rows need 16 values.
    for (const Json &layer : requireArray(network, "layers")) {
        Layer next;
        next.bias = readDoubleList(layer, "bias");
        next.weights = readList(layer, "weights", [](const Json &row) { return row.get<std::vector<double>>(); });
        if (next.weights.size() != next.bias.size()
            || std::any_of(next.weights.begin(), next.weights.end(), [&](const auto &row) { return row.size() != inputs; }))
            throw malformed("a layer's weights do not fit its inputs and outputs");
        // After the loop, `inputs` holds the last layer's width, which is compared with the answer
        // count. An empty list of layers is refused as well.
        inputs = next.bias.size();
        read.push_back(std::move(next));
    }
    if (read.empty() || inputs != outputs)
        throw malformed("a network's last layer has not one output per answer");
    return read;
}

std::vector<double> SoundClassifier::standardised(const std::vector<double> &features) const
{
    // A scale of 0 or less divides by 1, so that feature is only centred. For example, a value of
    // 5 with mean 2 and scale 0 becomes 3.
    if (features.size() != _mean.size())
        throw std::invalid_argument("Sound classifier: expected " + std::to_string(_mean.size()) + " features, got "
                                    + std::to_string(features.size()));
    std::vector<double> values(features.size());
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = (features[i] - _mean[i]) / (_scale[i] > 0.0 ? _scale[i] : 1.0);
    return values;
}

std::vector<double> SoundClassifier::probabilities(const std::vector<double> &features,
                                                   const std::vector<float> &spectrogram) const
{
    const std::vector<double> values = standardised(features);
    std::vector<std::vector<double>> answers;
    for (const Network &network : _networks)
        answers.push_back(run(network, values));
    // Each window's embedding goes through the dense layers, and the windows are averaged into one
    // answer. Each spectrogram network therefore weighs the same as a feature network, however
    // many windows it has. A network with no windows adds no answer, so the final average divides
    // by fewer networks.
    for (const SpectrogramNetwork &network : _spectrogramNetworks) {
        std::vector<std::vector<double>> windows;
        for (const std::vector<double> &embedding : network.convolutions.embeddings(spectrogram))
            windows.push_back(run(network.layers, embedding));
        if (!windows.empty())
            answers.push_back(averageOf(windows, _types.size()));
    }
    return averageOf(answers, _types.size());
}

std::vector<double> SoundClassifier::confirmingProbabilities(const std::vector<double> &features) const
{
    // Callers can tell from the empty result that there is no second opinion.
    if (_confirmingNetworks.empty())
        return {};
    const std::vector<double> values = standardised(features);
    std::vector<std::vector<double>> answers;
    for (const Network &network : _confirmingNetworks)
        answers.push_back(run(network, values));
    return averageOf(answers, _types.size());
}

double SoundClassifier::drumKitLikelihood(const std::vector<double> &features, const std::vector<double> &probabilities) const
{
    // The network gate ignores `probabilities` and returns the second output of its softmax. The
    // summing gate requires one likelihood per type, and the sum of softmax shares stays within
    // [0, 1].
    if (_drumGateTypes.empty())
        return run(_drumGate, standardised(features))[1];
    if (probabilities.size() != _types.size())
        throw std::invalid_argument("Sound classifier: expected " + std::to_string(_types.size())
                                    + " likelihoods, got " + std::to_string(probabilities.size()));
    double sum = 0.0;
    for (const std::size_t type : _drumGateTypes)
        sum += probabilities[type];
    return sum;
}

bool SoundClassifier::drumGateLets(const QString &templateClass, double drumKitLikelihood) const
{
    // Only the literal class "Drums" and the listed melodic classes meet a bar; every other class
    // passes.
    if (templateClass == QLatin1String("Drums"))
        return drumKitLikelihood >= _drumsFrom;
    if (std::find(_melodicClasses.begin(), _melodicClasses.end(), templateClass) != _melodicClasses.end())
        return drumKitLikelihood <= _melodicBelow;
    return true;
}

const SoundClassifier::ClassGaussian *SoundClassifier::gaussianOf(const QString &templateClass) const
{
    for (const ClassGaussian &gaussian : _classGaussians) {
        if (gaussian.templateClass == templateClass)
            return &gaussian;
    }
    return nullptr;
}

double SoundClassifier::distanceToClass(const QString &templateClass, const std::vector<double> &features) const
{
    const ClassGaussian *gaussian = gaussianOf(templateClass);
    if (!gaussian)
        return 0.0;
    const std::vector<double> values = standardised(features);
    double distance = 0.0;
    // Computes whitened_i = Σ_{j≤i} W[i][j]·(z_j − mean_j) and sums the squares. For example, one
    // feature with W = [[2]], z = 1.5 and mean 0.5 gives a whitened value of 2 and a distance of
    // 4.
    for (std::size_t i = 0; i < values.size(); ++i) {
        double whitened = 0.0;
        for (std::size_t j = 0; j <= i; ++j)
            whitened += gaussian->whitening[i][j] * (values[j] - gaussian->mean[j]);
        distance += whitened * whitened;
    }
    return distance;
}

bool SoundClassifier::isNearClass(const QString &templateClass, const std::vector<double> &features) const
{
    const ClassGaussian *gaussian = gaussianOf(templateClass);
    // A class with no Gaussian always counts as near; otherwise the squared distance is compared
    // with the class's bar.
    return !gaussian || distanceToClass(templateClass, features) <= gaussian->bar;
}

std::vector<double> SoundClassifier::run(const Network &network, std::vector<double> values)
{
    // Hidden layers apply ReLU. The last layer stays linear and feeds the softmax below.
    for (std::size_t l = 0; l < network.size(); ++l) {
        const Layer &layer = network[l];
        std::vector<double> next(layer.bias);
        for (std::size_t o = 0; o < next.size(); ++o) {
            const std::vector<double> &row = layer.weights[o];
            for (std::size_t i = 0; i < values.size(); ++i)
                next[o] += row[i] * values[i];
            if (l + 1 < network.size())
                next[o] = std::max(next[o], 0.0);
        }
        values = std::move(next);
    }
    // The largest value is subtracted before exp so it cannot overflow. For example, {1000, 1001}
    // becomes exp(−1) and exp(0), which normalise to about {0.27, 0.73}.
    const double top = *std::max_element(values.begin(), values.end());
    double sum = 0.0;
    for (double &v : values) {
        v = std::exp(v - top);
        sum += v;
    }
    for (double &v : values)
        v /= sum;
    return values;
}

} // namespace cadro
