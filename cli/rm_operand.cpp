/*
 * Resolves the operand against one listing, as a number and as a name independently, and only then
 * weighs the two readings. ChooseFileToDelete returns at the first rule that fits, so the order of
 * its checks decides the outcome. A refusal carries an empty index, a short outcome and a full
 * error line. Indexes are zero-based inside and printed from 1.
 */
#include "rm_operand.h"

#include <algorithm>
#include <vector>

#include "device_job.h"
#include "printable.h"
#include "link/cp1251.h"

namespace brimsel::cli {
namespace {

bool AllDigits(const std::string& text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The number the digits stand for, or nothing when it is beyond any listing (a device
// holds at most 255 files), however many leading zeros it has.
std::optional<std::size_t> Number(const std::string& digits) {
    // For all zeros find_first_not_of returns npos, which min cuts to the size so that substr
    // yields an empty string instead of throwing: "007" leaves "7", "000" leaves nothing and
    // counts as 0.
    const std::string significant = digits.substr(std::min(digits.find_first_not_of('0'), digits.size()));
    // Checked before stoul, so a long string of digits cannot overflow it; 999 still passes and is
    // left to the caller's range check.
    if (significant.size() > 3) return std::nullopt;
    return significant.empty() ? 0 : std::stoul(significant);
}

std::vector<std::size_t> Named(const DirectoryListing& listing, const std::string& wanted) {
    std::vector<std::size_t> found;
    for (const DirectoryEntry& e : listing.entries)
        if (e.received && e.name == wanted) found.push_back(static_cast<std::size_t>(e.index));
    // The spelling with a space is tried only when no exact match exists: with both "AB" and "AB "
    // on the device, "AB" finds just the first.
    if (found.empty())
        for (const DirectoryEntry& e : listing.entries)
            if (e.received && e.name == wanted + " ") found.push_back(static_cast<std::size_t>(e.index));
    return found;
}

std::string Quoted(const DirectoryEntry& entry) { return "\"" + PrintableName(entry.name) + "\""; }

}  // namespace

RmChoice ChooseFileToDelete(const DirectoryListing& listing, const std::string& operand, RmOperand kind,
                            const std::string& cli) {
    const auto run = [&](const std::string& words) { return "`" + cli + " " + words + "`"; };
    const std::string word = ShellWord(operand);
    const std::size_t n = listing.entries.size();
    const bool digits = AllDigits(operand);
    std::optional<std::size_t> number;
    if (kind != RmOperand::Name && digits) {
        // Numbers become zero-based here: with 5 files "5" gives index 4, while "0" and "6" leave
        // number empty and are refused further down.
        const auto value = Number(operand);
        if (value && *value >= 1 && *value <= n) number = *value - 1;
    }

    std::vector<std::size_t> named;
    std::vector<char32_t> outside;
    if (kind != RmOperand::Number) {
        // Names on the device are code page 1251; a character it lacks names no file.
        outside = CharactersOutsideCp1251(operand);
        if (outside.empty()) named = Named(listing, Utf8ToCp1251(operand));
    }

    if (kind == RmOperand::Number && !digits)
        return {std::nullopt, "not a number", "--index takes a file number (see " + run("ls") + "), not \"" + operand + "\""};
    if (kind == RmOperand::Either && number && !named.empty()) {
        return {std::nullopt, "number or name?",
                "\"" + operand + "\" is both the number of file " + std::to_string(*number + 1) + " " +
                    Quoted(listing.entries[*number]) + " and the name of file " + std::to_string(named.front() + 1) +
                    "; say " + run("rm --name " + word) + " for the file of that name, " + run("rm --index " + word) +
                    " for the file of that number"};
    }
    if (number) return {number, {}, {}};
    // Digits out of range are refused even when they name a file: with 5 files, plain "12" deletes
    // nothing though file 2 is called "12", and the error offers --name instead. When two files
    // have that name, the hint is left out.
    if (kind != RmOperand::Name && digits) {
        std::string error = "no file number " + operand + ": the device holds " + std::to_string(n) +
                            " files (numbered from 1; see " + run("ls") + ")";
        if (named.size() == 1)
            error += "; file " + std::to_string(named.front() + 1) + " is named \"" + operand + "\": " +
                     run("rm --name " + word) + " deletes it";
        return {std::nullopt, "no file " + operand, error};
    }
    if (named.size() == 1) return {named.front(), {}, {}};
    if (!outside.empty()) {
        return {std::nullopt, "no such file",
                "no file named \"" + operand + "\" on the device: its names are in code page 1251, which has no " +
                    NameCharacters(outside)};
    }
    if (named.empty())
        return {std::nullopt, "no such file", "no file named \"" + operand + "\" on the device; see " + run("ls")};
    return {std::nullopt, "name is not unique",
            std::to_string(named.size()) + " files are named \"" + operand +
                "\"; delete one by its number (" + run("ls") + " shows them)"};
}

}  // namespace brimsel::cli
