#include "platform/companion_key.h"

#include "platform/folder_rights.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cadro {

namespace {

constexpr int kKeyWords = 8; // 256 bits
// 128 bits in hexadecimal: a shorter key is no key.
constexpr qsizetype kShortestKey = 32;
// A key line is short; anything far longer is not our file.
constexpr qsizetype kLongestFile = 4096;

std::runtime_error keyFailure(const QString &file, const QString &what)
{
    return std::runtime_error(QStringLiteral("Companion key file %1: %2").arg(file, what).toStdString());
}

class Descriptor
{
public:
    explicit Descriptor(int fd) : _fd(fd) {}
    ~Descriptor()
    {
        if (_fd >= 0)
            ::close(_fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return _fd; }

private:
    int _fd;
};

QByteArray keyOfText(const QByteArray &text)
{
    const QByteArray line = text.trimmed();
    const QByteArray prefix = QByteArray(companionKeyHeader).toLower() + ':';
    if (line.contains('\n') || !line.toLower().startsWith(prefix))
        return {};
    const QByteArray key = line.mid(prefix.size()).trimmed();
    if (key.size() < kShortestKey)
        return {};
    for (const char c : key) {
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return {};
    }
    return key;
}

// A key as read, and whether others could read or change the file it came from.
struct KeyRead
{
    QByteArray key;
    bool exposed = false;
};

// The key in the file; none when there is no file.
std::optional<KeyRead> readKeyFile(const QString &file)
{
    const QByteArray path = QFile::encodeName(file);
    // Never through a link, and never waiting on a pipe put in its place.
    const Descriptor fd(::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) {
        if (errno == ENOENT)
            return std::nullopt;
        throw keyFailure(file, errno == ELOOP ? QStringLiteral("is a symbolic link") : systemError(errno));
    }
    struct stat info = {};
    if (::fstat(fd.get(), &info) != 0)
        throw keyFailure(file, systemError(errno));
    if (!S_ISREG(info.st_mode))
        throw keyFailure(file, QStringLiteral("is not a regular file"));
    if (info.st_uid != ::geteuid())
        throw keyFailure(file, QStringLiteral("belongs to another user"));

    QByteArray text;
    std::array<char, 512> chunk{};
    for (;;) {
        const ssize_t got = ::read(fd.get(), chunk.data(), chunk.size());
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw keyFailure(file, systemError(errno));
        }
        if (got == 0 || text.size() > kLongestFile)
            break;
        text.append(chunk.data(), got);
    }
    const QByteArray key = keyOfText(text);
    if (key.isEmpty())
        throw keyFailure(file, QStringLiteral("holds no key; delete it and start Cadro again"));
    return KeyRead{key, (info.st_mode & 077) != 0};
}

QByteArray newKey()
{
    std::array<quint32, kKeyWords> words{};
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    return QByteArray(reinterpret_cast<const char *>(words.data()), sizeof(words)).toHex();
}

void writeAll(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (wrote < 0) {
            if (errno == EINTR)
                continue;
            throw std::system_error(errno, std::generic_category());
        }
        done += wrote;
    }
}

// A new key written whole, 0600, under a name of its own beside the file; answers that name.
QByteArray writeScratchKey(const QString &file)
{
    QByteArray scratch = QFile::encodeName(QFileInfo(file).path() + QStringLiteral("/.companion-key-XXXXXX"));
    const Descriptor fd(::mkostemp(scratch.data(), O_CLOEXEC));
    if (fd.get() < 0)
        throw keyFailure(file, QStringLiteral("cannot be written: ") + systemError(errno));
    try {
        if (::fchmod(fd.get(), 0600) != 0)
            throw std::system_error(errno, std::generic_category());
        writeAll(fd.get(), QByteArray(companionKeyHeader) + ": " + newKey() + '\n');
        if (::fsync(fd.get()) != 0)
            throw std::system_error(errno, std::generic_category());
    } catch (const std::system_error &error) {
        ::unlink(scratch.constData());
        throw keyFailure(file, QStringLiteral("cannot be written: ") + systemError(error.code().value()));
    }
    return scratch;
}

// Written whole under a name of its own, then linked to the file's name: a reader never sees
// half a key, and of two makers at once the second link fails and that maker takes the first key.
void makeKeyFile(const QString &file)
{
    const QString folder = QFileInfo(file).path();
    QDir().mkpath(QFileInfo(folder).path());
    if (::mkdir(QFile::encodeName(folder).constData(), 0700) != 0 && errno != EEXIST)
        throw keyFailure(file, QStringLiteral("its folder cannot be made: ") + systemError(errno));

    const QByteArray scratch = writeScratchKey(file);
    const int linked = ::link(scratch.constData(), QFile::encodeName(file).constData());
    const int linkError = errno;
    ::unlink(scratch.constData());
    if (linked != 0 && linkError != EEXIST)
        throw keyFailure(file, QStringLiteral("cannot be made: ") + systemError(linkError));
}

// Others could read the key, so it is theirs too: a new one takes its place in one step. Cadro
// and the companion may find the file at once; under the folder's lock the first replaces it
// and the next finds the new key, so both end with the same one.
void replaceExposedKey(const QString &file)
{
    const QString folder = QFileInfo(file).path();
    const Descriptor lock(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (lock.get() < 0)
        throw keyFailure(file, QStringLiteral("its folder cannot be opened: ") + systemError(errno));
    while (::flock(lock.get(), LOCK_EX) != 0) {
        if (errno != EINTR)
            throw keyFailure(file, QStringLiteral("its folder cannot be locked: ") + systemError(errno));
    }
    if (const std::optional<KeyRead> now = readKeyFile(file); now && !now->exposed)
        return;
    const QByteArray scratch = writeScratchKey(file);
    if (::rename(scratch.constData(), QFile::encodeName(file).constData()) != 0) {
        const int error = errno;
        ::unlink(scratch.constData());
        throw keyFailure(file, QStringLiteral("others can read it and it cannot be replaced: ") + systemError(error));
    }
}

// This process's effective user and groups as another user's while it lives.
class ActingAs
{
public:
    explicit ActingAs(const FileOwner &owner)
        : _gid(::getegid())
    {
        const int count = ::getgroups(0, nullptr);
        _groups.resize(static_cast<std::size_t>(std::max(count, 0)));
        if (count < 0 || ::getgroups(count, _groups.data()) < 0)
            throw std::runtime_error("Cannot read this process's groups: " + systemError(errno).toStdString());
        const gid_t gid = owner.gid;
        if (::setgroups(1, &gid) != 0 || ::setegid(owner.gid) != 0 || ::seteuid(owner.uid) != 0) {
            const int error = errno;
            restore();
            throw std::runtime_error(QStringLiteral("Cannot act as user %1: %2").arg(owner.uid).arg(systemError(error)).toStdString());
        }
    }
    ~ActingAs() { restore(); }
    ActingAs(const ActingAs &) = delete;
    ActingAs &operator=(const ActingAs &) = delete;

private:
    void restore()
    {
        // Root's own ids come back first, so that the groups may be set again.
        if (::seteuid(0) != 0 || ::setegid(_gid) != 0 || ::setgroups(static_cast<int>(_groups.size()), _groups.data()) != 0)
            std::abort(); // running on with the wrong rights would be worse
    }

    gid_t _gid;
    std::vector<gid_t> _groups;
};

} // namespace

QString companionKeyFile(const QString &home)
{
    return home + QStringLiteral("/.cadro/companion-key");
}

QByteArray readOrMakeCompanionKey(const QString &file)
{
    // Whatever is in a folder others may write in could be theirs.
    try {
        keepFolderToUser(QFileInfo(file).path());
    } catch (const ForeignFolder &refused) {
        throw ForeignFolder(keyFailure(file, QString::fromUtf8(refused.what())).what());
    }
    std::optional<KeyRead> read = readKeyFile(file);
    if (read && read->exposed) {
        replaceExposedKey(file);
        read = readKeyFile(file);
    }
    if (!read) {
        makeKeyFile(file);
        read = readKeyFile(file);
    }
    if (!read)
        throw keyFailure(file, QStringLiteral("was removed as it was made"));
    if (read->exposed)
        throw keyFailure(file, QStringLiteral("others can read it"));
    return read->key;
}

std::optional<FileOwner> sudoInvoker(const QString &sudoUid, const QString &sudoGid, unsigned effectiveUid)
{
    if (effectiveUid != 0)
        return std::nullopt;
    bool uidOk = false;
    bool gidOk = false;
    const unsigned uid = sudoUid.trimmed().toUInt(&uidOk);
    const unsigned gid = sudoGid.trimmed().toUInt(&gidOk);
    if (!uidOk || !gidOk || uid == 0)
        return std::nullopt;
    return FileOwner{uid, gid};
}

QString homeOfUser(unsigned uid)
{
    std::vector<char> buffer(16384);
    struct passwd entry = {};
    struct passwd *found = nullptr;
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_dir)
        return {};
    return QFile::decodeName(found->pw_dir);
}

QByteArray readOrMakeCompanionKeyAs(const QString &file, const FileOwner &owner)
{
    const ActingAs acting(owner);
    return readOrMakeCompanionKey(file);
}

bool sameKey(const QByteArray &given, const QByteArray &expected)
{
    // Every byte of the longer one is looked at, whatever matched.
    const qsizetype length = std::max(given.size(), expected.size());
    unsigned difference = given.size() == expected.size() ? 0 : 1;
    for (qsizetype i = 0; i < length; ++i) {
        const auto a = static_cast<unsigned char>(i < given.size() ? given[i] : 0);
        const auto b = static_cast<unsigned char>(i < expected.size() ? expected[i] : 0);
        difference |= static_cast<unsigned>(a ^ b);
    }
    return difference == 0 && !expected.isEmpty();
}

} // namespace cadro
