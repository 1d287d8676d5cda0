// Stand-in for macOS `codesign`: signs, verifies and describes code from a signature record of
// its own. A single file carries its record as a last line appended to it (a Mach-O carries its
// signature inside too); a bundle (a folder holding "Contents") carries it in
// Contents/_CodeSignature/CodeResources. A record names the identifier, the team and the SHA-256
// digest of every sealed file. See the README's "Stand-ins".

#include "standin_log.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <map>
#include <optional>
#include <stdexcept>

#include <unistd.h>

namespace {

using Json = nlohmann::ordered_json;

// What a signed single file ends with: this, the record as compact JSON, a line feed.
constexpr char fileRecordMarker[] = "\n# codesign record: ";
const QString bundleRecordPath = QStringLiteral("Contents/_CodeSignature/CodeResources");

// Exit status 2 marks bad arguments; a failure on a path returns 1 through fail instead.
int usage()
{
    standin::write(stderr, QStringLiteral("Usage: codesign -s identity [-f] [--deep] [-i identifier] path ...\n"
                                          "       codesign -v [--deep] [--strict] path ...\n"
                                          "       codesign -d [-v] path ...\n"));
    return 2;
}

// After a successful parse, exactly one of identity, display and verify is set. main picks the
// operation from that.
struct Options
{
    std::optional<QString> identity;
    std::optional<QString> identifier;
    bool display = false;
    bool verify = false;
    bool strict = false;
    bool force = false;
    int verbosity = 0; // the number of -v, with --verbose counted too
    QStringList paths;
};

// Returns nullopt for an unknown flag, a flag missing its value, zero or several operations, or no
// paths. The value of --options or -o is taken and then ignored.
std::optional<Options> parse(const QStringList &args)
{
    Options options;
    int vCount = 0;
    for (int i = 0; i < args.size(); ++i) {
        const QString &arg = args[i];
        // Advancing i here makes the outer loop skip the argument that was taken as a value.
        const auto value = [&]() -> std::optional<QString> {
            if (i + 1 >= args.size())
                return std::nullopt;
            return args[++i];
        };
        if (arg == QLatin1String("--sign") || arg == QLatin1String("--identifier") || arg == QLatin1String("--options")) {
            const std::optional<QString> given = value();
            if (!given)
                return std::nullopt;
            if (arg == QLatin1String("--sign"))
                options.identity = *given;
            else if (arg == QLatin1String("--identifier"))
                options.identifier = *given;
        } else if (arg == QLatin1String("--verify")) {
            options.verify = true;
        } else if (arg == QLatin1String("--display")) {
            options.display = true;
        } else if (arg == QLatin1String("--deep") || arg == QLatin1String("--timestamp")) {
            // Every file of a bundle is sealed by its one record, so nested code is checked anyway.
        } else if (arg == QLatin1String("--strict") || arg.startsWith(QLatin1String("--strict="))) {
            options.strict = true;
        } else if (arg == QLatin1String("--force")) {
            options.force = true;
        } else if (arg == QLatin1String("--verbose") || arg.startsWith(QLatin1String("--verbose="))) {
            options.verbosity += 1;
        } else if (arg.startsWith(QLatin1String("--"))) {
            return std::nullopt;
        } else if (arg.startsWith(QLatin1Char('-')) && arg.size() > 1) {
            for (int c = 1; c < arg.size(); ++c) {
                const QChar flag = arg[c];
                if (flag == QLatin1Char('s') || flag == QLatin1Char('i') || flag == QLatin1Char('o')) {
                    // The rest of the word, or the next argument, is the value.
                    std::optional<QString> given = c + 1 < arg.size() ? std::optional(arg.mid(c + 1)) : value();
                    if (!given)
                        return std::nullopt;
                    if (flag == QLatin1Char('s'))
                        options.identity = *given;
                    else if (flag == QLatin1Char('i'))
                        options.identifier = *given;
                    // The rest of the word was used as the value, so no more flags are read from
                    // it.
                    break;
                }
                // Grouped flags are read one by one. For example "-fs ID" sets force, then reaches
                // s at the end of the word and takes "ID" from the next argument. "-vvv" on its
                // own gives vCount 3, which becomes verify with verbosity 2.
                if (flag == QLatin1Char('v'))
                    ++vCount;
                else if (flag == QLatin1Char('d'))
                    options.display = true;
                else if (flag == QLatin1Char('f'))
                    options.force = true;
                else
                    return std::nullopt;
            }
        } else {
            options.paths.append(arg);
        }
    }
    // As with the real tool, -v asks for a verification only when nothing else is asked.
    if (options.identity || options.display)
        options.verbosity += vCount;
    else if (vCount > 0) {
        options.verify = true;
        options.verbosity += vCount - 1;
    }
    // Counting the operations rejects, for example, "-s ID -d" as well as a bare path.
    const int operations = int(options.identity.has_value()) + int(options.display) + int(options.verify);
    if (operations != 1 || options.paths.isEmpty())
        return std::nullopt;
    return options;
}

// Writes "path: message" and each detail on its own line to stderr, and returns 1 so callers can
// return it as their exit status.
int fail(const QString &path, const QString &message, const QStringList &details = {})
{
    QString text = path + QStringLiteral(": ") + message + QLatin1Char('\n');
    for (const QString &line : details)
        text += line + QLatin1Char('\n');
    standin::write(stderr, text);
    return 1;
}

// Hashes only the first length bytes from the current position, in chunks of up to 1 MiB, so a
// record appended after them is left out. An empty read before length is reached means the file is
// shorter than length, and it throws.
QString sha256(QFile &file, qint64 length)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    qint64 left = length;
    while (left > 0) {
        const QByteArray chunk = file.read(std::min<qint64>(left, 1 << 20));
        if (chunk.isEmpty())
            throw std::runtime_error("cannot read " + file.fileName().toStdString());
        hash.addData(chunk);
        left -= chunk.size();
    }
    return QString::fromLatin1(hash.result().toHex());
}

// A folder counts as a bundle only if it holds a Contents folder. sign and verify reject any other
// folder.
bool isBundle(const QString &path)
{
    return QFileInfo(path).isDir() && QFileInfo(QDir(path).filePath(QStringLiteral("Contents"))).isDir();
}

// ---- single files ----

struct FileSignature
{
    qint64 contentLength = 0; // the bytes before the record
    std::optional<Json> record; // none when the record line is not a JSON object
};

// The record a file ends with, if it ends with one.
std::optional<FileSignature> readFileSignature(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot open " + path.toStdString());
    const qint64 size = file.size();
    // Only the last 64 KiB are searched, so a record line longer than that is not found.
    const qint64 tailStart = std::max<qint64>(0, size - 65536);
    file.seek(tailStart);
    const QByteArray tail = file.readAll();
    // lastIndexOf picks the final marker, so marker text that appears earlier in the content does
    // not count.
    const qsizetype marker = tail.lastIndexOf(fileRecordMarker);
    if (marker < 0 || !tail.endsWith('\n'))
        return std::nullopt;
    // sizeof counts the array's NUL terminator, hence the minus one. chopped(1) drops the final
    // line feed.
    const QByteArray line = tail.mid(marker + qsizetype(sizeof fileRecordMarker) - 1).chopped(1);
    // A line feed after the marker means the marker does not begin the last line, so the file is
    // treated as unsigned.
    if (line.contains('\n'))
        return std::nullopt;
    FileSignature signature;
    // The marker begins with a line feed that sign wrote right after the content, so this is the
    // original size. A 1000-byte file signed once has its marker at offset 1000 and gets
    // contentLength 1000.
    signature.contentLength = tailStart + marker;
    // With exceptions off, bad JSON parses to a discarded value that is not an object. The file
    // then has a signature with no record, which recordOf reports as broken.
    const Json record = Json::parse(line.toStdString(), nullptr, false);
    if (record.is_object())
        signature.record = record;
    return signature;
}

QString fileDigest(const QString &path, qint64 length)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot open " + path.toStdString());
    return sha256(file, length);
}

// ---- bundles ----

QByteArray linkTarget(const QString &path)
{
    QByteArray target(4096, '\0');
    const ssize_t length = ::readlink(QFile::encodeName(path).constData(), target.data(), size_t(target.size()));
    if (length < 0)
        throw std::runtime_error("cannot read the link " + path.toStdString());
    target.truncate(length);
    return target;
}

// Every sealed item of a bundle by its path inside: a file's digest or a link's target.
std::map<QString, Json> bundleContents(const QString &bundle)
{
    std::map<QString, Json> contents;
    const QDir root(bundle);
    // Hidden and System also pick up dotfiles and links whose targets are missing. Only files and
    // links are recorded, so empty folders are not sealed. Without FollowSymlinks, linked folders
    // are not descended into.
    QDirIterator all(bundle, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (all.hasNext()) {
        const QString path = all.next();
        const QString relative = root.relativeFilePath(path);
        // The record file itself is left out, so rewriting it does not change what it seals.
        if (relative == bundleRecordPath)
            continue;
        const QFileInfo info(path);
        // The link test comes first because isFile follows the link and would seal the target's
        // bytes.
        if (info.isSymLink())
            contents[relative] = Json{{"symlink", linkTarget(path).toStdString()}};
        else if (info.isFile())
            contents[relative] = Json{{"sha256", fileDigest(path, info.size()).toStdString()}};
    }
    return contents;
}

// Whether a link inside the bundle leads out of it, read as written (no link followed).
bool linkLeavesBundle(const QString &relative, const QByteArray &target)
{
    if (target.startsWith('/'))
        return true;
    // The depth starts at the folder holding the link. For example
    // "Contents/Frameworks/A.framework/A" starts at 3, so "../../../../x" reaches -1 and leaves,
    // while "Versions/Current/A" never drops below 3.
    QStringList parts = relative.split(QLatin1Char('/'));
    parts.removeLast();
    int depth = int(parts.size());
    for (const QByteArray &part : target.split('/')) {
        if (part == "..")
            --depth;
        else if (!part.isEmpty() && part != ".")
            ++depth;
        // Dropping below the root at any step counts, even if later parts climb back in. A link
        // "x" at the root with target "../Contents/x" leaves at the first part.
        if (depth < 0)
            return true;
    }
    return false;
}

// An absent record file returns nullopt and leaves broken as it is. An unreadable or malformed
// file still returns its parsed value, with broken set, so callers must check broken before using
// the record.
std::optional<Json> readBundleRecord(const QString &bundle, bool *broken)
{
    QFile file(QDir(bundle).filePath(bundleRecordPath));
    if (!file.exists())
        return std::nullopt;
    const Json record = file.open(QIODevice::ReadOnly) ? Json::parse(file.readAll().toStdString(), nullptr, false) : Json();
    *broken = !record.is_object() || !record.contains("files") || !record["files"].is_object();
    return record;
}

// Reads the identifier by matching the Info.plist text against a regex. A missing file, a non-XML
// plist or a missing key all give an empty string.
QString infoPlistIdentifier(const QString &bundle)
{
    QFile plist(QDir(bundle).filePath(QStringLiteral("Contents/Info.plist")));
    if (!plist.open(QIODevice::ReadOnly))
        return {};
    // The regex is static, so it is compiled once and reused on later calls.
    static const QRegularExpression key(QStringLiteral("<key>CFBundleIdentifier</key>\\s*<string>([^<]*)</string>"));
    return key.match(QString::fromUtf8(plist.readAll())).captured(1);
}

// ---- the operations ----

std::optional<Json> recordOf(const QString &path, bool *broken)
{
    *broken = false;
    // A bundle's record lives in its CodeResources file; any other path is read as a single file
    // with a record appended at its end.
    if (isBundle(path))
        return readBundleRecord(path, broken);
    const std::optional<FileSignature> signature = readFileSignature(path);
    if (!signature)
        return std::nullopt;
    *broken = !signature->record;
    return signature->record;
}

// Derives the team from the identity, refuses an existing signature unless forced, and builds a
// record with identifier, team and authority. A bundle then gets the digests of its contents
// written to CodeResources; a single file gets its content digest appended as the record line.
int sign(const QString &path, const Options &options)
{
    const QString &identity = *options.identity;
    QString team;
    // Identity "-" signs without a team. Any other identity must end in a parenthesised team, so
    // "Some Name (TEAM1)" gives team "TEAM1".
    if (identity != QLatin1String("-")) {
        static const QRegularExpression teamPart(QStringLiteral("\\(([^()]+)\\)\\s*$"));
        team = teamPart.match(identity).captured(1);
        if (team.isEmpty())
            return fail(identity, QStringLiteral("no identity found"));
    }
    const QFileInfo info(path);
    if (!info.exists())
        return fail(path, QStringLiteral("No such file or directory"));
    if (info.isDir() && !isBundle(path))
        return fail(path, QStringLiteral("bundle format unrecognized, invalid, or unsuitable"));
    bool broken = false;
    // Any existing marker counts as signed, even one whose record cannot be parsed.
    if (recordOf(path, &broken) || broken) {
        if (!options.force)
            return fail(path, QStringLiteral("is already signed"));
        standin::write(stderr, path + QStringLiteral(": replacing existing signature\n"));
    }

    QString identifier = options.identifier.value_or(QString());
    if (identifier.isEmpty() && isBundle(path))
        identifier = infoPlistIdentifier(path);
    if (identifier.isEmpty())
        identifier = info.completeBaseName().isEmpty() ? info.fileName() : info.completeBaseName();
    Json record{{"identifier", identifier.toStdString()}};
    // Without a team, both fields are written as JSON null, and display then reports the signature
    // as adhoc.
    record["teamIdentifier"] = team.isEmpty() ? Json(nullptr) : Json(team.toStdString());
    record["authority"] = team.isEmpty() ? Json(nullptr) : Json(identity.toStdString());

    if (isBundle(path)) {
        Json files = Json::object();
        for (const auto &[relative, sealed] : bundleContents(path))
            files[relative.toStdString()] = sealed;
        record["files"] = files;
        // The digests were gathered before this write, which creates the signature folder when it
        // is missing.
        QDir().mkpath(QDir(path).filePath(QStringLiteral("Contents/_CodeSignature")));
        QFile out(QDir(path).filePath(bundleRecordPath));
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(QByteArray::fromStdString(record.dump(2) + "\n")) < 0)
            return fail(path, QStringLiteral("cannot write the signature"));
        return 0;
    }

    const std::optional<FileSignature> old = readFileSignature(path);
    // Re-signing with -f hashes only the bytes before the old record, and the resize below cuts
    // the old record off before the new one is appended.
    const qint64 length = old ? old->contentLength : info.size();
    record["sha256"] = fileDigest(path, length).toStdString();
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite) || !file.resize(length) || !file.seek(length)
        || file.write(QByteArray(fileRecordMarker) + QByteArray::fromStdString(record.dump()) + '\n') < 0)
        return fail(path, QStringLiteral("cannot write the signature"));
    return 0;
}

// Compares the recorded digests or link targets with what is on disk now, and prints the two
// success lines only when at least one -v remains after the verify.
int verify(const QString &path, const Options &options)
{
    // QFileInfo::exists follows links, so a dangling link is not reported as missing here. It goes
    // on to recordOf, whose open throws, and main reports that error.
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
        return fail(path, QStringLiteral("No such file or directory"));
    if (QFileInfo(path).isDir() && !isBundle(path))
        return fail(path, QStringLiteral("bundle format unrecognized, invalid, or unsuitable"));
    bool broken = false;
    const std::optional<Json> record = recordOf(path, &broken);
    if (broken)
        return fail(path, QStringLiteral("invalid signature (code or signature have been modified)"));
    if (!record)
        return fail(path, QStringLiteral("code object is not signed at all"));

    if (isBundle(path)) {
        // broken is false here, so "files" exists and is an object.
        const Json &sealed = (*record)["files"];
        const std::map<QString, Json> actual = bundleContents(path);
        const QDir root(path);
        QStringList details;
        // Items are compared as whole JSON values, so a file that became a link, or a link that
        // now points elsewhere, counts as modified.
        for (const auto &[relative, item] : actual) {
            const std::string key = relative.toStdString();
            if (!sealed.contains(key))
                details.append(QStringLiteral("file added: ") + root.filePath(relative));
            else if (sealed[key] != item)
                details.append(QStringLiteral("file modified: ") + root.filePath(relative));
        }
        for (auto it = sealed.begin(); it != sealed.end(); ++it) {
            if (actual.find(QString::fromStdString(it.key())) == actual.end())
                details.append(QStringLiteral("file missing: ") + root.filePath(QString::fromStdString(it.key())));
        }
        if (!details.isEmpty())
            return fail(path, QStringLiteral("a sealed resource is missing or invalid"), details);
        // The link test runs only after the contents match, and only for bundles.
        if (options.strict) {
            for (const auto &[relative, item] : actual) {
                if (item.contains("symlink") && linkLeavesBundle(relative, QByteArray::fromStdString(item["symlink"].get<std::string>())))
                    return fail(path, QStringLiteral("invalid destination for symbolic link in bundle"),
                                {QStringLiteral("file: ") + root.filePath(relative)});
            }
        }
    } else {
        // A record was found without breakage, so the signature exists and contentLength is set.
        const std::optional<FileSignature> signature = readFileSignature(path);
        const auto digest = record->find("sha256");
        if (digest == record->end() || !digest->is_string()
            || QString::fromStdString(digest->get<std::string>()) != fileDigest(path, signature->contentLength))
            return fail(path, QStringLiteral("invalid signature (code or signature have been modified)"));
    }
    if (options.verbosity > 0)
        standin::write(stderr, path + QStringLiteral(": valid on disk\n") + path + QStringLiteral(": satisfies its Designated Requirement\n"));
    return 0;
}

int display(const QString &path, const Options &options)
{
    if (!QFileInfo::exists(path))
        return fail(path, QStringLiteral("No such file or directory"));
    bool broken = false;
    const std::optional<Json> record = recordOf(path, &broken);
    // A bundle whose CodeResources lacks a files object still yields a record and is displayed. A
    // single file with an unparsable record yields no record and is reported as modified.
    if (!record)
        return fail(path, broken ? QStringLiteral("invalid signature (code or signature have been modified)")
                                 : QStringLiteral("code object is not signed at all"));
    const bool bundle = isBundle(path);
    QString executable = QFileInfo(path).absoluteFilePath();
    if (bundle) {
        // The executable is looked for under Contents/MacOS by the bundle's name without its
        // extension, so "Tool.app" gives Contents/MacOS/Tool. If that file is missing, the bundle
        // path is shown.
        const QString named = QDir(path).filePath(QStringLiteral("Contents/MacOS/") + QFileInfo(path).completeBaseName());
        if (QFileInfo::exists(named))
            executable = QFileInfo(named).absoluteFilePath();
    }
    QString text = QStringLiteral("Executable=") + executable + QLatin1Char('\n');
    if (options.verbosity > 0) {
        const auto textOf = [&](const char *key) {
            const auto it = record->find(key);
            return it != record->end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
        };
        const QString team = textOf("teamIdentifier");
        const int sealed = bundle && record->contains("files") ? int((*record)["files"].size()) : 0;
        text += QStringLiteral("Identifier=") + textOf("identifier") + QLatin1Char('\n');
        text += bundle ? QStringLiteral("Format=app bundle with generic\n") : QStringLiteral("Format=generic\n");
        // The sizes follow from the sealed count. With 3 sealed files the line reads size=296 and
        // hashes=4+2; a single file gives size=200 and hashes=1+2.
        text += QStringLiteral("CodeDirectory v=20500 size=%1 flags=0x0(none) hashes=%2+2 location=embedded\n")
                    .arg(200 + 32 * sealed)
                    .arg(sealed + 1);
        if (team.isEmpty()) {
            text += QStringLiteral("Signature=adhoc\nTeamIdentifier=not set\n");
        } else {
            text += QStringLiteral("Signature size=9046\nAuthority=") + textOf("authority") + QLatin1Char('\n');
            text += QStringLiteral("TeamIdentifier=") + team + QLatin1Char('\n');
        }
        if (bundle)
            text += QStringLiteral("Sealed Resources version=2 rules=13 files=%1\n").arg(sealed);
        // This size depends only on whether a team is recorded.
        text += QStringLiteral("Internal requirements count=1 size=%1\n").arg(team.isEmpty() ? 12 : 180);
    }
    // The description goes to stderr, like the other messages.
    standin::write(stderr, text);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    const QStringList args = standin::arguments(argc, argv);
    // The arguments are logged before parsing, so calls with bad arguments are logged too.
    standin::appendLogLine("CADRO_CODESIGN_LOG", standin::toJson(args));
    const std::optional<Options> options = parse(args);
    if (!options)
        return usage();
    int status = 0;
    // Every path is handled even after one fails. The exit status is the last nonzero result, or 0
    // if all succeed.
    for (const QString &path : options->paths) {
        int result = 0;
        try {
            if (options->identity)
                result = sign(path, *options);
            else if (options->display)
                result = display(path, *options);
            else
                result = verify(path, *options);
        } catch (const std::exception &error) {
            // A read or open error becomes that path's failure, and the loop goes on.
            result = fail(path, QString::fromUtf8(error.what()));
        }
        if (result != 0)
            status = result;
    }
    return status;
}
