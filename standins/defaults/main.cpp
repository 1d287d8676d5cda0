// Stand-in for macOS `defaults`: answers `defaults read <plist> [key]` from an XML property
// list, such as the Info.plist inside a fake application bundle. See the README's "Stand-ins".

#include "standin_log.h"

#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <stdexcept>

namespace {

// A property-list value. Dates and data are kept as their text: nothing here reads them.
using Value = nlohmann::ordered_json;

// Declared ahead because readDict and readArray call back into readValue for each nested value.
Value readValue(QXmlStreamReader &xml);

Value readDict(QXmlStreamReader &xml)
{
    Value dict = Value::object();
    // Each child of a dict must be a key followed at once by its value element;
    // readNextStartElement returns false at </dict>, and also on an XML error, which readPlist
    // reports afterwards. A repeated key overwrites the earlier value but keeps the first key's
    // position.
    while (xml.readNextStartElement()) {
        if (xml.name() != QLatin1String("key"))
            throw std::runtime_error("expected <key> in <dict>");
        // readElementText leaves the reader on </key>, so the next readNextStartElement lands on
        // the value.
        const std::string key = xml.readElementText().toStdString();
        if (!xml.readNextStartElement())
            throw std::runtime_error("a <key> without a value");
        dict[key] = readValue(xml);
    }
    return dict;
}

Value readArray(QXmlStreamReader &xml)
{
    Value array = Value::array();
    while (xml.readNextStartElement())
        array.push_back(readValue(xml));
    return array;
}

// Reads the element the reader stands on and leaves the reader at its end.
Value readValue(QXmlStreamReader &xml)
{
    const QString tag = xml.name().toString();
    if (tag == QLatin1String("dict"))
        return readDict(xml);
    if (tag == QLatin1String("array"))
        return readArray(xml);
    // <true/> and <false/> carry no text; skipCurrentElement moves past their end so the caller's
    // loop can continue.
    if (tag == QLatin1String("true") || tag == QLatin1String("false")) {
        xml.skipCurrentElement();
        return tag == QLatin1String("true");
    }
    // Dict and array are handled above because readElementText fails on child elements; every
    // remaining tag is read as plain text.
    const QString text = xml.readElementText();
    if (tag == QLatin1String("integer")) {
        bool ok = false;
        // Whitespace around the digits is allowed, so " 42 " gives 42, while "4.2" is rejected.
        const qlonglong number = text.trimmed().toLongLong(&ok);
        if (!ok)
            throw std::runtime_error("a malformed <integer>");
        return number;
    }
    if (tag == QLatin1String("real")) {
        bool ok = false;
        const double number = text.trimmed().toDouble(&ok);
        if (!ok)
            throw std::runtime_error("a malformed <real>");
        return number;
    }
    if (tag == QLatin1String("string") || tag == QLatin1String("date") || tag == QLatin1String("data"))
        return text.toStdString();
    throw std::runtime_error("unknown element <" + tag.toStdString() + ">");
}

Value readPlist(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot open the file");
    QXmlStreamReader xml(&file);
    // The outer element must be <plist>, and its first child is the single root value.
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("plist"))
        throw std::runtime_error("not an XML property list");
    if (!xml.readNextStartElement())
        throw std::runtime_error("an empty property list");
    Value root = readValue(xml);
    // XML errors can end the loops early without throwing, so this check turns them into a
    // failure.
    if (xml.hasError())
        throw std::runtime_error(xml.errorString().toStdString());
    return root;
}

// Text made only of letters, digits, '.', '_' and '/' prints bare, so "com.app/x" stays as it is.
// Anything else is quoted, and so is empty text: "Pro Tools" becomes "\"Pro Tools\"".
QString quoted(const std::string &text)
{
    const QString value = QString::fromStdString(text);
    static const QString plain = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789._/");
    const bool needsQuotes = value.isEmpty() || std::any_of(value.begin(), value.end(), [](QChar c) { return !plain.contains(c); });
    if (!needsQuotes)
        return value;
    QString escaped = value;
    // Backslashes are doubled before quotes are escaped, so the backslashes added for quotes are
    // not doubled again.
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('"'), QLatin1String("\\\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

// The way `defaults` prints: a text at the top as it is, nested values in the old plist style.
QString format(const Value &value, int indent, bool topLevel)
{
    // Each nesting level indents by four spaces. For example, the array ["a b", 2] at level 0
    // prints as "(\n    \"a b\",\n    2\n)", and an empty array prints as "(\n)".
    const QString pad(indent * 4, QLatin1Char(' '));
    const QString innerPad((indent + 1) * 4, QLatin1Char(' '));
    if (value.is_string())
        return topLevel ? QString::fromStdString(value.get<std::string>()) : quoted(value.get<std::string>());
    if (value.is_boolean())
        return value.get<bool>() ? QStringLiteral("1") : QStringLiteral("0");
    // Integers are tested before general numbers so they print without a fraction; reals print
    // with 17 significant digits.
    if (value.is_number_integer())
        return QString::number(value.get<qlonglong>());
    if (value.is_number())
        return QString::number(value.get<double>(), 'g', 17);
    if (value.is_array()) {
        QStringList items;
        for (const Value &item : value)
            items.append(innerPad + format(item, indent + 1, false));
        return QStringLiteral("(\n") + items.join(QStringLiteral(",\n")) + (items.isEmpty() ? QString() : QStringLiteral("\n")) + pad + QLatin1Char(')');
    }
    // Only a dict reaches this point. Keys keep their file order because Value is ordered, and
    // each entry ends in ';'.
    QString text = QStringLiteral("{\n");
    for (auto it = value.begin(); it != value.end(); ++it)
        text += innerPad + quoted(it.key()) + QStringLiteral(" = ") + format(it.value(), indent + 1, false) + QStringLiteral(";\n");
    return text + pad + QLatin1Char('}');
}

int fail(const QString &message)
{
    standin::write(stderr, message + QLatin1Char('\n'));
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    const QStringList args = standin::arguments(argc, argv);
    // Arguments are logged before any check, so a rejected call is still recorded.
    standin::appendLogLine("CADRO_DEFAULTS_LOG", standin::toJson(args));

    if (args.size() < 2 || args.size() > 3 || args[0] != QLatin1String("read"))
        return fail(QStringLiteral("defaults stand-in: only \"defaults read <plist> [key]\" is known"));

    // A domain given as a path may leave out ".plist", as with the real tool.
    QString path = args[1];
    if (!QFileInfo(path).isFile() && QFileInfo(path + QStringLiteral(".plist")).isFile())
        path += QStringLiteral(".plist");
    const std::optional<QString> key = args.size() == 3 ? std::optional(args[2]) : std::nullopt;

    // Error messages name the domain as it was given, not the path extended with ".plist".
    if (!QFileInfo(path).isFile()) {
        if (key)
            return fail(QStringLiteral("\nThe domain/default pair of (%1, %2) does not exist").arg(args[1], *key));
        return fail(QStringLiteral("\nDomain %1 does not exist").arg(args[1]));
    }

    Value root;
    try {
        root = readPlist(path);
    } catch (const std::exception &error) {
        return fail(QStringLiteral("defaults stand-in: cannot read %1: %2").arg(path, QString::fromUtf8(error.what())));
    }

    if (!key) {
        standin::write(stdout, format(root, 0, true) + QLatin1Char('\n'));
        return 0;
    }
    const std::string name = key->toStdString();
    // A root that is not a dict has no keys, so any key is reported as missing.
    if (!root.is_object() || !root.contains(name))
        return fail(QStringLiteral("\nThe domain/default pair of (%1, %2) does not exist").arg(args[1], *key));
    // A top-level string prints unquoted; nested values keep the plist style.
    standin::write(stdout, format(root[name], 0, true) + QLatin1Char('\n'));
    return 0;
}
