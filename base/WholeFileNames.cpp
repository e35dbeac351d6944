/*
 * Makes the staging names and recognises them again: writerOf accepts the shape temporaryName
 * builds, so the two must change together. For base "a.ini", ".a.ini.417.Xy3kQ9" gives 417.
 */
#include "base/WholeFileNames.h"

#include "base/FileSystem.h"

#include <random>

namespace dresk::wholefile {

namespace {

constexpr std::string_view kNameLetters =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr std::size_t kSuffixLength = 6;

} // namespace

std::string temporaryName(std::string_view base) {
    std::random_device random;
    // Both bounds are inclusive, hence the minus one.
    std::uniform_int_distribution<std::size_t> pick(0, kNameLetters.size() - 1);
    std::string name = "." + std::string(base) + "." + std::to_string(currentProcessId()) + ".";
    for (std::size_t i = 0; i < kSuffixLength; ++i)
        name += kNameLetters[pick(random)];
    return name;
}

std::optional<long> writerOf(std::string_view name, std::string_view base) {
    // The order keeps each substr within the name: the leading dot proves one character, and the
    // match with base proves the rest.
    if (!name.starts_with('.') || name.substr(1, base.size()) != base ||
        name.substr(1 + base.size(), 1) != ".")
        return std::nullopt;
    name.remove_prefix(base.size() + 2);
    const auto dot = name.find('.');
    const std::string_view digits = name.substr(0, dot);
    const std::string_view suffix = dot == std::string_view::npos ? "" : name.substr(dot + 1);
    // Nine digits at most keep pid within a 32-bit long. A further dot in suffix fails the letter
    // check.
    if (digits.empty() || digits.size() > 9 || suffix.size() != kSuffixLength ||
        suffix.find_first_not_of(kNameLetters) != std::string_view::npos)
        return std::nullopt;
    long pid = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        pid = pid * 10 + (c - '0');
    }
    return pid > 0 ? std::optional<long>(pid) : std::nullopt;
}

} // namespace dresk::wholefile
