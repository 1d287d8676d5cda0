#include "platform/preferences.h"

#include <QSettings>

#include <stdexcept>

namespace cadro {

Preferences::Preferences()
{
    reopen();
}

Preferences::Preferences(const QString &filePath)
    : _filePath(filePath)
{
    reopen();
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
    write(key, value);
}

void Preferences::setBool(const QString &key, bool value)
{
    write(key, value);
}

void Preferences::setInt(const QString &key, qint64 value)
{
    write(key, value);
}

void Preferences::setDouble(const QString &key, double value)
{
    write(key, value);
}

bool Preferences::contains(const QString &key) const
{
    return _settings->contains(key);
}

void Preferences::remove(const QString &key)
{
    write(key, std::nullopt);
}

void Preferences::write(const QString &key, const std::optional<QVariant> &value)
{
    setAll({{key, value}});
}

void Preferences::setAll(const Changes &changes)
{
    if (changes.empty())
        return;
    // QSettings keeps the first error it met, so a store that failed once would report every
    // later write as failed too; start from a clean one.
    if (_settings->status() != QSettings::NoError)
        reopen();
    Changes before;
    before.reserve(changes.size());
    for (const auto &[key, value] : changes) {
        before.emplace_back(key, _settings->contains(key) ? std::optional<QVariant>(_settings->value(key)) : std::nullopt);
        set(key, value);
    }
    _settings->sync();
    // A format error is about reading the file; the write itself still landed.
    if (_settings->status() != QSettings::AccessError)
        return;
    // Qt keeps the change pending for every store over this file; take it back, so this run
    // reads what the next start will find and a later write does not slip it in. Undone last
    // to first, so a key given twice gets its first value back.
    for (auto it = before.rbegin(); it != before.rend(); ++it)
        set(it->first, it->second);
    const QString file = _settings->fileName();
    reopen();
    // Named after the first key: the one a write key by key would have stopped at.
    throw std::runtime_error(QStringLiteral("Could not save the preference \"%1\": %2 cannot be written")
                                 .arg(changes.front().first, file).toStdString());
}

void Preferences::set(const QString &key, const std::optional<QVariant> &value)
{
    if (value)
        _settings->setValue(key, *value);
    else
        _settings->remove(key);
}

void Preferences::reopen()
{
    _settings = _filePath.isEmpty() ? std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                                                  QStringLiteral("Cadro"), QStringLiteral("Cadro"))
                                    : std::make_unique<QSettings>(_filePath, QSettings::IniFormat);
}

} // namespace cadro
