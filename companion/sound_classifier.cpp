#include "sound_classifier.h"

#include "sound_features.h"
#include "core/json.h"

#include <QFile>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace cadro {

static std::runtime_error malformed(const std::string &why)
{
    return std::runtime_error("Sound classifier parameters: " + why);
}

SoundClassifier::SoundClassifier(const Json &parameters)
{
    requireObject(parameters, "sound classifier parameters");
    const auto names = readList(parameters, "features", [](const Json &name) { return name.get<std::string>(); });
    // Parameters fitted on other features would answer nonsense without failing.
    if (names != SoundFeatureExtractor::names())
        throw malformed("they were fitted on other features than the companion computes");
    _mean = readDoubleList(parameters, "mean");
    _scale = readDoubleList(parameters, "scale");
    if (_mean.size() != names.size() || _scale.size() != names.size())
        throw malformed("\"mean\" and \"scale\" need one value per feature");

    std::size_t inputs = names.size();
    for (const Json &layer : requireArray(parameters, "layers")) {
        Layer read;
        read.bias = readDoubleList(layer, "bias");
        read.weights = readList(layer, "weights", [](const Json &row) { return row.get<std::vector<double>>(); });
        if (read.weights.size() != read.bias.size()
            || std::any_of(read.weights.begin(), read.weights.end(), [&](const auto &row) { return row.size() != inputs; }))
            throw malformed("a layer's weights do not fit its inputs and outputs");
        inputs = read.bias.size();
        _layers.push_back(std::move(read));
    }
    for (const std::string &type : readList(parameters, "types", [](const Json &t) { return t.get<std::string>(); }))
        _types.push_back(QString::fromStdString(type));
    if (_layers.empty() || _types.size() != inputs)
        throw malformed("the last layer needs one output per type");
    const Json classTypes = readObject(parameters, "classTypes");
    for (const auto &[templateClass, type] : classTypes.items())
        _classTypes.emplace_back(QString::fromStdString(templateClass), QString::fromStdString(type.get<std::string>()));
    _classThreshold = readDouble(parameters, "classThreshold", 1.0);
    const Json classThresholds = readObject(parameters, "classThresholds");
    for (const auto &[templateClass, threshold] : classThresholds.items())
        _classThresholds.emplace_back(QString::fromStdString(templateClass), threshold.get<double>());
    _typeShare = readDouble(parameters, "typeShare", 1.0);
}

SoundClassifier SoundClassifier::shipped()
{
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

double SoundClassifier::classThreshold(const QString &templateClass) const
{
    for (const auto &[name, threshold] : _classThresholds) {
        if (name == templateClass)
            return threshold;
    }
    return _classThreshold;
}

std::vector<double> SoundClassifier::probabilities(const std::vector<double> &features) const
{
    if (features.size() != _mean.size())
        throw std::invalid_argument("Sound classifier: expected " + std::to_string(_mean.size()) + " features, got "
                                    + std::to_string(features.size()));
    std::vector<double> values(features.size());
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = (features[i] - _mean[i]) / (_scale[i] > 0.0 ? _scale[i] : 1.0);
    for (std::size_t l = 0; l < _layers.size(); ++l) {
        const Layer &layer = _layers[l];
        std::vector<double> next(layer.bias);
        for (std::size_t o = 0; o < next.size(); ++o) {
            const std::vector<double> &row = layer.weights[o];
            for (std::size_t i = 0; i < values.size(); ++i)
                next[o] += row[i] * values[i];
            if (l + 1 < _layers.size())
                next[o] = std::max(next[o], 0.0);
        }
        values = std::move(next);
    }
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
