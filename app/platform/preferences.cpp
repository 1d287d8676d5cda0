#include "platform/preferences.h"

#include <QSettings>

namespace cadro {

Preferences::Preferences()
    : _settings(std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                            QStringLiteral("Cadro"), QStringLiteral("Cadro")))
{
}

Preferences::Preferences(const QString &filePath)
    : _settings(std::make_unique<QSettings>(filePath, QSettings::IniFormat))
{
}

Preferences::~Preferences() = default;

std::shared_ptr<Preferences> openPreferenceStore()
{
    const QString file = qEnvironmentVariable("CADRO_PREFERENCES");
    return file.isEmpty() ? std::make_shared<Preferences>() : std::make_shared<Preferences>(file);
}

std::optional<QString> Preferences::getString(const QString &key) const
{
    if (!_settings->contains(key))
        return std::nullopt;
    return _settings->value(key).toString();
}

std::optional<bool> Preferences::getBool(const QString &key) const
{
    if (!_settings->contains(key))
        return std::nullopt;
    return _settings->value(key).toBool();
}

std::optional<qint64> Preferences::getInt(const QString &key) const
{
    if (!_settings->contains(key))
        return std::nullopt;
    bool ok = false;
    const qint64 v = _settings->value(key).toLongLong(&ok);
    return ok ? std::optional<qint64>(v) : std::nullopt;
}

std::optional<double> Preferences::getDouble(const QString &key) const
{
    if (!_settings->contains(key))
        return std::nullopt;
    bool ok = false;
    const double v = _settings->value(key).toDouble(&ok);
    return ok ? std::optional<double>(v) : std::nullopt;
}

void Preferences::setString(const QString &key, const QString &value)
{
    _settings->setValue(key, value);
    _settings->sync();
}

void Preferences::setBool(const QString &key, bool value)
{
    _settings->setValue(key, value);
    _settings->sync();
}

void Preferences::setInt(const QString &key, qint64 value)
{
    _settings->setValue(key, value);
    _settings->sync();
}

void Preferences::setDouble(const QString &key, double value)
{
    _settings->setValue(key, value);
    _settings->sync();
}

bool Preferences::contains(const QString &key) const
{
    return _settings->contains(key);
}

void Preferences::remove(const QString &key)
{
    _settings->remove(key);
    _settings->sync();
}

} // namespace cadro
