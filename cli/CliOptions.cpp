#include "cli/CliOptions.h"

#include "platform/FileSystem.h"
#include "platform/PathUtil.h"

#include <charconv>
#include <cstdint>

const char* const CliUsage =
    "Usage: quillon-cli [options] FOLDER [FOLDER2]\n"
    "Finds duplicate and similar files below FOLDER (and FOLDER2).\n"
    "\n"
    "  --contents[=PCT] | --no-contents   compare contents (default on; PCT 60 to 100,\n"
    "                                     default 100)\n"
    "  --pixels                           compare the contents of pictures by their pixels;\n"
    "                                     without --include only picture files (jpg jpeg jpe\n"
    "                                     gif bmp tif tiff png) are searched, and without a\n"
    "                                     --contents percentage the minimum is 80\n"
    "  --names[=PCT]                      compare names (default off; PCT 60 to 100,\n"
    "                                     default 100)\n"
    "  --diff-ext                         names may have different extensions\n"
    "  --same-size                        names only match with identical sizes\n"
    "  --name-length=N                    compare only the first N characters of names\n"
    "  --scope=all|folders|bases          which pairs count (default all); bases needs two\n"
    "                                     folders and becomes folders when the second is\n"
    "                                     dropped\n"
    "  --certain=FILE                     find the twins of one file\n"
    "  --max=N                            maximum duplicates, 0 = no limit (default 1000)\n"
    "  --no-subfolders                    do not search subfolders\n"
    "  --no-incl100                       leave identical files out of a similarity search\n"
    "  --include=\"jpg png\"                only these extensions\n"
    "  --exclude=\"tmp\"                    not these extensions (without --include)\n"
    "  --never=\"exe dll\"                  never these extensions (default exe dll com drv vxd\n"
    "                                     386 ocx sys inf ini lnk)\n"
    "  --min-kb=N  --max-kb=N             size range in KB (--max-kb=0: no upper bound)\n"
    "  --format=text|csv|json             output format (default text)\n"
    "  -0, --null                         text format for scripts: each path ends in a NUL\n"
    "                                     byte, each block in one more\n"
    "  --quiet                            no progress, status or warnings on standard error;\n"
    "                                     errors are still shown\n"
    "  --yes                              answer questions with yes\n"
    "  -h, --help                         show this text\n"
    "\n"
    "A name that begins with - is read as a folder after --.\n"
    "Exit status: 0 done (or limit reached), 1 the search was refused or failed\n"
    "(also when the results could not be written), 2 bad arguments, 130 interrupted.\n";

namespace {

// The largest size bound whose bytes still fit a signed 64-bit value.
constexpr int64_t LargestKb = INT64_MAX / 1024;

bool ParseNumber(std::string_view text, int64_t& value) {
    if (text.empty()) return false;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && ptr == text.data() + text.size() && value >= 0;
}

// The range the start page takes; anything else is refused, not moved into it.
bool ParsePercentArg(std::string_view text, std::string& out) {
    std::string_view t = text;
    if (!t.empty() && t.back() == '%') t.remove_suffix(1);
    int64_t v = 0;
    if (!ParseNumber(t, v) || v < 60 || v > 100) return false;
    out = std::to_string(v) + "%";
    return true;
}

} // namespace

bool ParseCommandLine(const std::vector<std::string>& args, TCliOptions& o, std::string& error) {
    std::vector<std::string> folders;
    std::string include, exclude;
    bool contentsPercentGiven = false;
    TSearchInput& in = o.input;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--") {
            for (++i; i < args.size(); ++i) folders.push_back(args[i]);
            break;
        }
        if (a.size() < 2 || a.front() != '-') {
            folders.push_back(a);
            continue;
        }
        if (a == "-0" || a == "-h") {
            (a == "-0" ? o.nullSeparated : o.help) = true;
            continue;
        }
        if (a.compare(0, 2, "--") != 0) {
            error = "unknown option " + a + " (for a folder of that name, put -- before it)";
            return false;
        }
        const auto eq = a.find('=');
        const std::string name = a.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
        const bool hasValue = eq != std::string::npos;
        const std::string value = hasValue ? a.substr(eq + 1) : std::string();
        auto needsValue = [&]() {
            if (!hasValue) error = "option --" + name + " needs a value";
            return hasValue;
        };
        auto noValue = [&]() {
            if (hasValue) error = "option --" + name + " takes no value";
            return !hasValue;
        };
        int64_t n = 0;
        // Switches without a value: name and the setting they turn on or off.
        const struct {
            const char* name;
            bool* target;
            bool value;
        } switches[] = {{"no-contents", &in.compareContents, false},
                        {"diff-ext", &in.diffExts, true},
                        {"same-size", &in.identSize, true},
                        {"no-subfolders", &in.includeSubfolders, false},
                        {"no-incl100", &in.includeIdentical, false},
                        {"quiet", &o.quiet, true},
                        {"null", &o.nullSeparated, true},
                        {"yes", &o.yes, true}};
        bool isSwitch = false;
        for (const auto& sw : switches) {
            if (name != sw.name) continue;
            if (!noValue()) return false;
            *sw.target = sw.value;
            isSwitch = true;
        }
        if (isSwitch) continue;
        if (name == "contents") {
            in.compareContents = true;
            if (hasValue && !ParsePercentArg(value, in.percentText)) {
                error = "--contents needs a percentage from 60 to 100";
                return false;
            }
            contentsPercentGiven = contentsPercentGiven || hasValue;
        } else if (name == "pixels") {
            if (!noValue()) return false;
            o.filter.images = true;
        } else if (name == "names") {
            in.compareNames = true;
            if (hasValue && !ParsePercentArg(value, in.namePercentText)) {
                error = "--names needs a percentage from 60 to 100";
                return false;
            }
        } else if (name == "name-length") {
            if (!needsValue()) return false;
            if (!ParseNumber(value, n) || n > 255) {
                error = "--name-length needs a number from 0 to 255";
                return false;
            }
            in.nameLength = static_cast<uint8_t>(n);
        } else if (name == "scope") {
            if (!needsValue()) return false;
            if (value == "all") in.scope = SearchScope::AllFiles;
            else if (value == "folders") in.scope = SearchScope::DifferentFolders;
            else if (value == "bases") in.scope = SearchScope::DifferentBaseFolders;
            else {
                error = "--scope must be all, folders or bases";
                return false;
            }
        } else if (name == "certain") {
            if (!needsValue()) return false;
            in.certainFileChecked = true;
            std::string file = value;
            platform::TDirEntry e;
            // A bare name that is a file here is meant from the working folder; one that
            // is not stays a name (a search by name may look for it). Paths are resolved
            // by the check through the file system, never as text.
            if (file.find('/') == std::string::npos && platform::StatPath(file, e)) file = "./" + file;
            in.certainFileText = file;
        } else if (name == "max") {
            if (!needsValue()) return false;
            if (!ParseNumber(value, n) || n > INT32_MAX) {
                error = "--max needs a number (0 = no limit)";
                return false;
            }
            in.maxFilesText = std::to_string(n);
        } else if (name == "include") {
            if (!needsValue()) return false;
            include = value;
        } else if (name == "exclude") {
            if (!needsValue()) return false;
            exclude = value;
        } else if (name == "never") {
            if (!needsValue()) return false;
            o.filter.SetNeverText(value);
        } else if (name == "min-kb" || name == "max-kb") {
            if (!needsValue()) return false;
            if (!ParseNumber(value, n) || n > LargestKb) {
                error = "--" + name + " needs a number of KB from 0 to " + std::to_string(LargestKb);
                return false;
            }
            if (name == "min-kb") o.filter.minKb = n;
            else o.filter.maxKb = n == 0 ? FilterNoMaxKb : n; // 0: no upper bound
        } else if (name == "format") {
            if (!needsValue()) return false;
            if (value == "text") o.format = OutputFormat::Text;
            else if (value == "csv") o.format = OutputFormat::Csv;
            else if (value == "json") o.format = OutputFormat::Json;
            else {
                error = "--format must be text, csv or json";
                return false;
            }
        } else if (name == "help") {
            o.help = true;
        } else {
            error = "unknown option " + a;
            return false;
        }
        if (!error.empty()) return false;
    }
    if (o.help) return true;
    if (o.filter.maxKb != FilterNoMaxKb && o.filter.minKb > o.filter.maxKb) {
        error = "--min-kb is larger than --max-kb";
        return false;
    }
    if (o.nullSeparated) {
        if (o.format != OutputFormat::Text) {
            error = "--null goes with the text format only";
            return false;
        }
        o.format = OutputFormat::NullSeparated;
    }
    if (folders.empty() && !in.certainFileChecked) {
        error = "no folder given";
        return false;
    }
    if (folders.size() > 2) {
        error = "at most two folders can be given";
        return false;
    }
    if (in.scope == SearchScope::DifferentBaseFolders && folders.size() < 2) {
        error = "--scope=bases needs two folders";
        return false;
    }
    if (!folders.empty()) in.folder1 = folders[0];
    if (folders.size() == 2) {
        in.folder2 = folders[1];
        in.folderTwoChecked = true;
    }
    o.filter.SetTexts(include, exclude);
    if (o.filter.images) {
        if (!in.compareContents) {
            error = "--pixels compares contents and cannot go with --no-contents";
            return false;
        }
        // As the window does when pictures are chosen: the picture extensions
        // become the wanted list, and a search at 100 % becomes one at 80 %.
        o.filter.UseImagePreset();
        if (!contentsPercentGiven) in.percentText = "80%";
    }
    in.images = o.filter.images;
    return true;
}
