#pragma once

#include <QString>
#include <QVariant>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QSettings;

namespace cadro {

/**
 * The key-value preference store: strings, booleans, integers and doubles under fixed
 * keys. A getter answers nothing for an absent key. Writes reach the disk at once, so a
 * second instance over the same file reads them; a write that cannot reach the disk throws a
 * FileWriteError and leaves the file, and the store, as they were. A file reached through a
 * link is written where the link leads, and the link stays.
 */
class Preferences
{
public:
    /** The user's store in the platform's usual place. */
    Preferences();
    /** A store in one INI file; tests point it into a temporary folder. */
    explicit Preferences(const QString &filePath);
    ~Preferences();

    Preferences(const Preferences &) = delete;
    Preferences &operator=(const Preferences &) = delete;

    std::optional<QString> getString(const QString &key) const;
    std::optional<bool> getBool(const QString &key) const;
    std::optional<qint64> getInt(const QString &key) const;
    std::optional<double> getDouble(const QString &key) const;

    void setString(const QString &key, const QString &value);
    void setBool(const QString &key, bool value);
    void setInt(const QString &key, qint64 value);
    void setDouble(const QString &key, double value);

    bool contains(const QString &key) const;
    /** The INI file the store keeps, as the user finds it. */
    QString filePath() const;
    void remove(const QString &key);

    /** Keys with their values; an empty value removes the key. */
    using Changes = std::vector<std::pair<QString, std::optional<QVariant>>>;
    /**
     * Several keys at once with a single trip to the disk (each write rewrites and flushes the
     * whole file, which is slow enough to be felt when a form saves a dozen keys). All of them
     * land or, when the file cannot be written, none.
     */
    void setAll(const Changes &changes);

private:
    void write(const QString &key, const std::optional<QVariant> &value);
    void reopen();

    // Empty for the user's own store.
    QString _filePath;
    std::unique_ptr<QSettings> _settings;
};

/** The store a program opens at start: the INI file CADRO_PREFERENCES names when set, else the user's own. */
std::shared_ptr<Preferences> openPreferenceStore();

} // namespace cadro
