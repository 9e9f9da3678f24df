/*
 * Resolves the URLs a movie names to files inside the movie's folder tree, reads those files, and
 * derives two per-movie locations: a shared-object folder and a file: URL. fileBesideMovie strips
 * the query and fragment and accepts only file: or scheme-less addresses. It then percent-decodes
 * the name and canonicalises both the folder and the target, so '..' and links are followed before
 * the containment check. readBesideMovie builds on fileBesideMovie and adds a size cap. The last
 * two functions build strings from Qt path, hash and URL helpers.
 */
#include "LocalFiles.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace engine::script {

namespace {

// 64 MiB (64 × 2^20 = 67,108,864 bytes); only readBesideMovie enforces it.
constexpr std::uintmax_t kMaxFileSize = 64u << 20;

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string percentDecoded(const std::string& s)
{
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // Only a '%' followed by two hex digits is decoded; any other '%' is copied as is.
        // Example: "a%20b" gives "a b", while "50%" stays "50%".
        if (s[i] == '%' && i + 2 < s.size() && hexValue(s[i + 1]) >= 0 && hexValue(s[i + 2]) >= 0) {
            out.push_back(char(hexValue(s[i + 1]) * 16 + hexValue(s[i + 2])));
            i += 2;
        } else {
            out.push_back(s[i]);
        }
    }
    return out;
}

} // namespace

std::optional<std::string> fileBesideMovie(const std::string& movieFolder, const std::string& url)
{
    namespace fs = std::filesystem;
    if (movieFolder.empty() || url.empty())
        return std::nullopt;
    std::string path = url;
    // Query strings and fragments name no part of a local file.
    if (auto cut = path.find_first_of("?#"); cut != std::string::npos)
        path.resize(cut);
    if (path.rfind("file://", 0) == 0) {
        path = path.substr(7);
        if (path.rfind("localhost/", 0) == 0)
            path = path.substr(9);
    } else if (path.find("://") != std::string::npos) {
        return std::nullopt; // no network
    }
    path = percentDecoded(path);
    std::error_code error;
    // canonical fails when the path does not exist, so a missing folder or file yields none.
    const fs::path folder = fs::canonical(movieFolder, error);
    if (error)
        return std::nullopt;
    // Relative names resolve against the canonical folder; absolute ones pass only if they still
    // land inside it.
    fs::path wanted = fs::path(path).is_absolute() ? fs::path(path) : folder / path;
    const fs::path resolved = fs::canonical(wanted, error);
    if (error)
        return std::nullopt;
    // Component-wise prefix test: every element of the folder must match the start of the resolved
    // path, so "/m/a" contains "/m/a/b.flv" but not "/m/ab".
    auto [folderEnd, unused] = std::mismatch(folder.begin(), folder.end(), resolved.begin(), resolved.end());
    (void)unused;
    if (folderEnd != folder.end() || !fs::is_regular_file(resolved, error))
        return std::nullopt;
    return resolved.string();
}

std::optional<std::string> readBesideMovie(const std::string& movieFolder, const std::string& url)
{
    namespace fs = std::filesystem;
    const std::optional<std::string> resolved = fileBesideMovie(movieFolder, url);
    if (!resolved)
        return std::nullopt;
    std::error_code error;
    // A failed size query also rejects the file.
    if (fs::file_size(*resolved, error) > kMaxFileSize || error)
        return std::nullopt;
    std::ifstream in(*resolved, std::ios::binary);
    if (!in)
        return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string sharedObjectStore(const std::string& moviePath)
{
    const QString absolute = QFileInfo(QString::fromStdString(moviePath)).absoluteFilePath();
    // 40 hex digits of SHA-1 over the UTF-8 absolute path, so each distinct path gets its own
    // folder name.
    const QByteArray key = QCryptographicHash::hash(absolute.toUtf8(), QCryptographicHash::Sha1).toHex();
    return (QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
            + QStringLiteral("/florvane/shared-objects/") + QString::fromLatin1(key))
        .toStdString();
}

std::string movieFileUrl(const std::string& moviePath)
{
    const QFileInfo movie(QString::fromStdString(moviePath));
    return QUrl::fromLocalFile(movie.absoluteFilePath()).toString(QUrl::FullyEncoded).toStdString();
}

} // namespace engine::script
