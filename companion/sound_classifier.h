#pragma once

#include "spectrogram_convolutions.h"
#include "core/json_fwd.h"

#include <QString>

#include <vector>

namespace cadro {

/**
 * Small neural networks that tell instrument types apart by how a file sounds: over the sound
 * features, standardised, fully connected layers (ReLU between them); over the mel spectrogram,
 * convolutions first (`SpectrogramConvolutions`), then such layers. Each ends in a softmax over
 * the types; the networks' likelihoods are averaged. A drum gate tells a drum kit from a melodic
 * instrument, with its own bars, so that neither is answered as the other: a network of its own,
 * or the likelihood the networks give the drum types. An optional Gaussian per class over the
 * standardised features tells whether a sound is near what the class was learnt from: the networks
 * give sure likelihoods to sounds unlike anything they were fitted on, and those are often wrong.
 * Optional confirming networks over the features give a second opinion on the class.
 * The parameters are data, written by the training script.
 */
class SoundClassifier
{
public:
    /** Reads the parameters; throws std::runtime_error when they are malformed or name other features. */
    explicit SoundClassifier(const Json &parameters);

    /** The parameters that ship with the companion. */
    static SoundClassifier shipped();

    /** The type ids it tells apart, in the order of `probabilities`; "" is a sound that is no instrument. */
    const std::vector<QString> &types() const { return _types; }

    /**
     * How likely each type is for these features (named as `SoundFeatureExtractor::names()`) and
     * this mel spectrogram (`SoundFeatureExtractor::takeSpectrogram()`). The spectrogram networks sit
     * out an empty spectrogram; when no network is left, every likelihood is 0.
     */
    std::vector<double> probabilities(const std::vector<double> &features, const std::vector<float> &spectrogram = {}) const;

    /**
     * The likelihoods of the confirming networks (over the features, like the feature networks)
     * for these features; empty when there are none. They are not part of `probabilities`: an
     * answer whose class is not among their `confirmingClasses` likeliest must clear that class's
     * other bar.
     */
    std::vector<double> confirmingProbabilities(const std::vector<double> &features) const;
    /** How many of the confirming networks' likeliest classes confirm an answer's class. */
    std::size_t confirmingClasses() const { return _confirmingClasses; }

    /**
     * How likely the drum gate finds the sound to be a drum kit rather than a melodic instrument,
     * from its features and what `probabilities` gave for it.
     */
    double drumKitLikelihood(const std::vector<double> &features, const std::vector<double> &probabilities) const;
    /**
     * Whether the drum gate lets the class be answered for a sound of that drum kit likelihood:
     * a melodic class only when the gate is sure it is no kit, "Drums" only when it is sure it is.
     */
    bool drumGateLets(const QString &templateClass, double drumKitLikelihood) const;

    /**
     * The squared distance of these features to the class's Gaussian (the Mahalanobis distance of
     * the standardised features); 0 for a class without one.
     */
    double distanceToClass(const QString &templateClass, const std::vector<double> &features) const;
    /**
     * Whether the sound is near enough what the class was learnt from to be answered as that class;
     * always so for a class without a Gaussian.
     */
    bool isNearClass(const QString &templateClass, const std::vector<double> &features) const;

    /**
     * The least share the class must take to be answered at all, set per class where the
     * classifier's answers on sounds it was not fitted on were right often enough; above 1 the
     * class is never answered. A class the confirming networks did not confirm has a bar of its own.
     */
    double classThreshold(const QString &templateClass, bool confirmed = true) const;
    /** The least part of its class's share a type must take to be answered instead of the class's own type. */
    double typeShare() const { return _typeShare; }
    /** The type that stands for a whole class ("Keyboard" for "Keyboards"); empty when the data names none. */
    QString classType(const QString &templateClass) const;

private:
    struct Layer
    {
        std::vector<std::vector<double>> weights; ///< one row per output
        std::vector<double> bias;
    };

    using Network = std::vector<Layer>;

    struct SpectrogramNetwork
    {
        SpectrogramConvolutions convolutions;
        Network layers;
    };

    struct ClassGaussian
    {
        QString templateClass;
        std::vector<double> mean;
        /// Lower triangular, row i holds i + 1 values: the squared distance is |whitening (z - mean)|^2.
        std::vector<std::vector<double>> whitening;
        double bar = 0.0;
    };

    const ClassGaussian *gaussianOf(const QString &templateClass) const;

    static Network readNetwork(const Json &network, std::size_t inputs, std::size_t outputs);
    std::vector<double> standardised(const std::vector<double> &features) const;
    static std::vector<double> run(const Network &network, std::vector<double> values);

    std::vector<double> _mean;
    std::vector<double> _scale;
    std::vector<Network> _networks;
    std::vector<Network> _confirmingNetworks;
    std::size_t _confirmingClasses = 1;
    std::vector<SpectrogramNetwork> _spectrogramNetworks;
    Network _drumGate;
    /** The types whose likelihoods add up to the gate's, when it has no network of its own. */
    std::vector<std::size_t> _drumGateTypes;
    std::vector<QString> _melodicClasses;
    std::vector<ClassGaussian> _classGaussians;
    double _melodicBelow = 0.0;
    double _drumsFrom = 1.0;
    std::vector<QString> _types;
    std::vector<std::pair<QString, QString>> _classTypes;
    std::vector<std::pair<QString, double>> _classThresholds;
    std::vector<std::pair<QString, double>> _unconfirmedClassThresholds;
    double _classThreshold = 1.0;
    double _typeShare = 1.0;
};

} // namespace cadro
